// The working object of a category editor and the debounced write of it. An editor starts from
// its defaults overlaid with the stored object and writes the whole object back, so keys it does
// not know survive; Typography keeps only its three keys and Header / Footer only its twelve slots.
import { PendingSave } from '$lib/api/pending-save';
import {
	HEADER_FOOTER_DEFAULTS,
	SLOT_DEFAULT,
	SLOT_NAMES,
	TYPOGRAPHY_CONSTANTS,
	type CategoryObject,
	type Slot
} from './catalogue';

/** The members of `o` without numbers too large to read: JSON.parse makes 1e999 an infinity,
 *  which no control can show and the typesetting replaces by the key's default, so the editor
 *  starts from that default too. */
function readableMembers(o: Record<string, unknown>): CategoryObject {
	return Object.fromEntries(
		Object.entries(o).filter(([, v]) => typeof v !== 'number' || Number.isFinite(v))
	);
}

/** The object stored in `text`, or null when the text is blank, not JSON or not an object. */
export function storedObject(text: unknown): CategoryObject | null {
	if (typeof text !== 'string' || text.trim() === '') {
		return null;
	}
	try {
		const value: unknown = JSON.parse(text);
		return value !== null && typeof value === 'object' && !Array.isArray(value)
			? readableMembers(value as Record<string, unknown>)
			: null;
	} catch {
		return null;
	}
}

/** The defaults overlaid with the stored object; stored keys win, unknown keys stay. */
export function workingObject(defaults: Readonly<CategoryObject>, text: unknown): CategoryObject {
	return { ...structuredClone(defaults), ...(storedObject(text) ?? {}) };
}

const isRecord = (v: unknown): v is Record<string, unknown> =>
	v !== null && typeof v === 'object' && !Array.isArray(v);

/** The header and footer object: each of the twelve slots its default overlaid with the stored
 *  record; stored slots under other names are dropped. */
export function headerFooterObject(text: unknown): CategoryObject {
	const stored = storedObject(text) ?? {};
	const storedSlots = isRecord(stored.slots) ? stored.slots : {};
	const slots: Record<string, Slot> = {};
	for (const name of SLOT_NAMES) {
		const s = storedSlots[name];
		slots[name] = { ...SLOT_DEFAULT, ...(isRecord(s) ? readableMembers(s) : {}) };
	}
	return { ...structuredClone(HEADER_FOOTER_DEFAULTS), ...stored, slots };
}

interface TypographySource {
	typography_json?: unknown;
	font_body?: unknown;
	font_size_pt?: unknown;
	line_spacing?: unknown;
}

/** Typography's three keys: the stored value, else the profile's column, else the constant. Text
 *  that is not JSON gives the constants. */
export function typographyObject(profile: TypographySource): {
	font: string;
	size_pt: number;
	line_spacing: number;
} {
	const text = profile.typography_json;
	const stored = storedObject(text);
	const c = TYPOGRAPHY_CONSTANTS;
	if (stored === null && typeof text === 'string' && text.trim() !== '') {
		return { ...c };
	}
	const s = stored ?? {};
	const pick = <T>(value: unknown, column: unknown, constant: T, ok: (v: unknown) => boolean): T =>
		(ok(value) ? value : ok(column) ? column : constant) as T;
	const isText = (v: unknown) => typeof v === 'string' && v !== '';
	const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v) && v > 0;
	return {
		font: pick(s.font, profile.font_body, c.font, isText),
		size_pt: pick(s.size_pt, profile.font_size_pt, c.size_pt, isNumber),
		line_spacing: pick(s.line_spacing, profile.line_spacing, c.line_spacing, isNumber)
	};
}

export interface WriterOptions {
	profileId: number;
	column: string;
	delayMs: number;
	write: (profileId: number, column: string, json: string) => Promise<unknown>;
	/** After a write returned: the page reloads the profiles and recompiles. */
	onWritten: () => void;
	/** A write that failed; the working object is kept and the next change writes it whole. */
	onFailed: (err: unknown) => void;
}

/** One editor's debounced writer: each change restarts the timer and only the last state is
 *  written when it runs out. */
export class CategoryWriter {
	private readonly save: PendingSave<CategoryObject>;

	constructor(o: WriterOptions) {
		this.save = new PendingSave<CategoryObject>({
			delayMs: o.delayMs,
			write: async (object) => {
				await o.write(o.profileId, o.column, JSON.stringify(object));
				o.onWritten();
			},
			onError: (err) => o.onFailed(err)
		});
	}

	/** Writes `object` once the editor has been quiet for the delay. */
	schedule(object: CategoryObject): void {
		this.save.schedule(object);
	}

	/** Writes `object` now, dropping any timed write. */
	writeNow(object: CategoryObject): Promise<void> {
		this.save.schedule(object);
		return this.save.flush();
	}

	/** Writes the waiting object at once, if there is one. */
	flush(): Promise<void> {
		return this.save.flush();
	}
}
