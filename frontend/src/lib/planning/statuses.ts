// Card statuses: the three built-in ones and a project's own list of named, coloured statuses.
// The list is stored as one text, "Name#rrggbb" entries joined by ";"; reading keeps only the
// well-formed entries, so a hand-edited or damaged value never breaks a page. Cards store a
// status by its name; a name that is neither built in nor in the list is an orphan (its entry
// was removed) and keeps showing on its cards. Used by every page that shows card statuses.

export const BUILT_IN_STATUSES = ['To Do', 'Done', 'Attention Required'] as const;

/** Colour of a new custom status until the author picks another. */
export const DEFAULT_STATUS_COLOUR = '#6b46c1';

/** Longest name the add form takes. */
export const STATUS_NAME_MAX = 24;

export interface CustomStatus {
	name: string;
	/** "#" and six hexadecimal digits. */
	color: string;
}

/** How a status is coloured: no status, one of the built-in ones, a custom one, or an orphan. */
export type StatusRole = 'none' | 'todo' | 'done' | 'attention' | 'custom' | 'orphan';

const COLOUR = /^#[0-9a-fA-F]{6}$/;

/** The entries of a stored list; malformed pieces are dropped. */
export function parseStatusList(value: string | null | undefined): CustomStatus[] {
	const list: CustomStatus[] = [];
	for (const piece of (value ?? '').split(';')) {
		const hash = piece.indexOf('#');
		if (hash <= 0) {
			continue;
		}
		const name = piece.slice(0, hash).trim();
		const color = piece.slice(hash);
		if (name !== '' && COLOUR.test(color)) {
			list.push({ name, color });
		}
	}
	return list;
}

/** The stored form of a list. */
export function writeStatusList(list: readonly CustomStatus[]): string {
	return list.map((s) => `${s.name}${s.color}`).join(';');
}

/** What the name field keeps of typed text: letters and spaces, at most 24 characters. */
export function typedStatusName(text: string): string {
	return text.replace(/[^A-Za-z ]/g, '').slice(0, STATUS_NAME_MAX);
}

export type StatusNameCheck = { ok: true; name: string } | { ok: false; message: string };

/** Tidies a name for adding (trimmed, runs of spaces made one) and checks it against the list. */
export function checkNewStatus(typed: string, list: readonly CustomStatus[]): StatusNameCheck {
	const name = typed.trim().replace(/ {2,}/g, ' ');
	if (name === '') {
		return { ok: false, message: 'Name is required.' };
	}
	if ((BUILT_IN_STATUSES as readonly string[]).includes(name)) {
		return { ok: false, message: 'That matches a built-in status.' };
	}
	const lower = name.toLowerCase();
	if (list.some((s) => s.name.toLowerCase() === lower)) {
		return { ok: false, message: 'Already exists.' };
	}
	return { ok: true, name };
}

/** The colour of a custom status, matched by exact name; null for any other status. */
export function customStatusColour(status: string, list: readonly CustomStatus[]): string | null {
	return list.find((s) => s.name === status)?.color ?? null;
}

export function statusRole(
	status: string | null | undefined,
	list: readonly CustomStatus[]
): StatusRole {
	switch (status ?? '') {
		case '':
			return 'none';
		case 'To Do':
			return 'todo';
		case 'Done':
			return 'done';
		case 'Attention Required':
			return 'attention';
		default:
			return customStatusColour(status ?? '', list) === null ? 'orphan' : 'custom';
	}
}
