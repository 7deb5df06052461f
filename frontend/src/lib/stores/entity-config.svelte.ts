// The entity configuration page: the entity form of each of the four types, edited in place and
// saved whole after every change, without waiting for the answer. Removing a field also removes
// its values from every entity. Failures only reach the console; the page keeps its own state.
import { getProjectSetting, pruneEntityCustomField, setProjectSetting } from '$lib/api';
import {
	entityFormKey,
	newFieldId,
	optionsFromText,
	readEntityForm,
	writeEntityForm,
	type FieldDef,
	type FieldType
} from '$lib/entities/form';
import { ENTITY_TYPES, type EntityType } from '$lib/entities/types';

export class EntityConfigStore {
	active = $state<EntityType>('character');
	forms = $state<Record<EntityType, FieldDef[]>>({
		character: [],
		place: [],
		thing: [],
		other: []
	});
	loading = $state(true);

	/** Reads the four forms one after another; a form that cannot be read is empty. */
	async load(): Promise<void> {
		this.loading = true;
		for (const { value } of ENTITY_TYPES) {
			try {
				this.forms[value] = readEntityForm(await getProjectSetting(entityFormKey(value)), () =>
					newFieldId()
				);
			} catch (err) {
				console.warn('[entity-config] load failed for', value, err);
				this.forms[value] = [];
			}
		}
		this.loading = false;
	}

	get fields(): FieldDef[] {
		return this.forms[this.active];
	}

	/** Stores the active type's whole list. */
	save(type: EntityType = this.active): void {
		setProjectSetting(entityFormKey(type), writeEntityForm(this.forms[type])).catch((err) =>
			console.warn('[entity-config] save failed:', err)
		);
	}

	addField(): void {
		this.forms[this.active].push({ id: newFieldId(), label: '', type: 'text', options: [] });
		this.save();
	}

	setLabel(index: number, label: string): void {
		this.forms[this.active][index].label = label;
		this.save();
	}

	setType(index: number, type: FieldType): void {
		this.forms[this.active][index].type = type;
		this.save();
	}

	/** The options box's text, one option per line as typed. */
	setOptions(index: number, text: string): void {
		this.forms[this.active][index].options = optionsFromText(text);
		this.save();
	}

	/** Takes the field out, saves, and removes its values from every entity. */
	removeField(index: number): void {
		const [field] = this.forms[this.active].splice(index, 1);
		this.save();
		if (field) {
			pruneEntityCustomField(field.id).catch((err) =>
				console.warn('[entity-config] prune failed:', err)
			);
		}
	}

	/** The list in the order a drag left it; `save` stores it. */
	arrange(fields: FieldDef[]): void {
		this.forms[this.active] = fields;
	}
}
