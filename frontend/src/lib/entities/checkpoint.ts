// The checkpoint editor of the State tab: the rows it shows for one marker (its own values and the
// values it inherits) and the save that writes them.
import { compareText, type LoadedMarker, type ResolvedState } from './state';

export type EditRow =
	| {
			type: 'fact';
			valueId: number | null;
			isSet: boolean;
			isNew: boolean;
			key: string;
			value: string;
			resolvedValue: string;
	  }
	| {
			type: 'entity_ref';
			valueId: number | null;
			isSet: boolean;
			isNew: boolean;
			refEntityId: number;
			refEntityName: string;
			refActive: boolean;
	  };

/** The rows of a marker: its values (set), then the entity's other keys and referenced entities
 *  as they stand just before it (not set), sorted by key or name. */
export function checkpointRows(
	marker: LoadedMarker,
	allMarkers: readonly LoadedMarker[],
	entityKeys: readonly string[],
	before: ResolvedState
): EditRow[] {
	const prior = new Map(before.facts.map((f) => [f.key, f.value]));
	const priorRefs = new Map(before.entityRefs.map((r) => [r.refEntityId, r.refActive]));
	const rows: EditRow[] = [];
	const ownKeys = new Set<string>();
	const ownRefs = new Set<number>();
	for (const v of marker.values) {
		if (v.value_type === 'entity_ref') {
			if (v.ref_entity_id === null) {
				continue;
			}
			ownRefs.add(v.ref_entity_id);
			rows.push({
				type: 'entity_ref',
				valueId: v.id,
				isSet: true,
				isNew: false,
				refEntityId: v.ref_entity_id,
				refEntityName: v.ref_entity_name ?? 'Unknown',
				refActive: v.ref_active
			});
		} else {
			const key = v.fact_key ?? '';
			ownKeys.add(key);
			rows.push({
				type: 'fact',
				valueId: v.id,
				isSet: true,
				isNew: false,
				key,
				value: v.fact_value ?? '',
				resolvedValue: prior.get(key) ?? ''
			});
		}
	}
	for (const key of new Set(entityKeys)) {
		if (!ownKeys.has(key)) {
			const p = prior.get(key) ?? '';
			rows.push({
				type: 'fact',
				valueId: null,
				isSet: false,
				isNew: false,
				key,
				value: p,
				resolvedValue: p
			});
		}
	}
	const referenced = new Map<number, string>();
	for (const m of allMarkers) {
		for (const v of m.values) {
			if (
				v.value_type === 'entity_ref' &&
				v.ref_entity_id !== null &&
				!ownRefs.has(v.ref_entity_id)
			) {
				referenced.set(v.ref_entity_id, v.ref_entity_name ?? 'Unknown');
			}
		}
	}
	for (const [id, name] of referenced) {
		rows.push({
			type: 'entity_ref',
			valueId: null,
			isSet: false,
			isNew: false,
			refEntityId: id,
			refEntityName: name,
			refActive: priorRefs.get(id) ?? false
		});
	}
	const label = (r: EditRow) => (r.type === 'fact' ? r.key : r.refEntityName);
	return rows.sort((a, b) => compareText(label(a), label(b)));
}

export interface CheckpointApi {
	addStateMarkerValue(markerId: number, key: string, value: string): Promise<unknown>;
	addStateMarkerEntityRef(markerId: number, refEntityId: number, active: boolean): Promise<unknown>;
	deleteStateMarkerValue(id: number): Promise<unknown>;
}

/**
 * Writes the set rows of a checkpoint. The new values are added before the old ones are deleted,
 * so a failure part-way leaves the old facts in place (beside some new ones) instead of losing them.
 */
export async function saveCheckpoint(
	api: CheckpointApi,
	markerId: number,
	storedValueIds: readonly number[],
	rows: readonly EditRow[]
): Promise<void> {
	for (const r of rows) {
		if (!r.isSet) {
			continue;
		}
		if (r.type === 'fact') {
			if (r.key === '' && r.value === '') {
				continue;
			}
			await api.addStateMarkerValue(markerId, r.key, r.value);
		} else {
			await api.addStateMarkerEntityRef(markerId, r.refEntityId, r.refActive);
		}
	}
	for (const id of storedValueIds) {
		await api.deleteStateMarkerValue(id);
	}
}
