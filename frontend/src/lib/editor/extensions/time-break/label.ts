export const DEFAULT_TIME_JUMP_LABEL = 'Time jump';

/** The label a label edit leaves: the trimmed text, or the default when that is empty. */
export function normaliseLabel(text: string | null | undefined): string {
	const trimmed = (text ?? '').trim();
	return trimmed === '' ? DEFAULT_TIME_JUMP_LABEL : trimmed;
}
