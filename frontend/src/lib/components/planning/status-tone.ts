// The colour a status role paints with, as a CSS value of the theme or a custom status's own.
import {
	customStatusColour,
	statusRole,
	type CustomStatus,
	type StatusRole
} from '$lib/planning/statuses';

const ROLE_COLOURS: Record<Exclude<StatusRole, 'custom'>, string> = {
	none: 'var(--tlw-text-muted)',
	todo: 'var(--tlw-text-muted)',
	done: 'var(--tlw-accent)',
	attention: 'var(--tlw-danger)',
	orphan: 'var(--tlw-text-muted)'
};

export function statusTone(
	status: string,
	list: readonly CustomStatus[]
): { role: StatusRole; colour: string } {
	const role = statusRole(status, list);
	const colour = role === 'custom' ? (customStatusColour(status, list) ?? '') : ROLE_COLOURS[role];
	return { role, colour };
}
