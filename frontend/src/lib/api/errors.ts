// How a page reports a failed command: the back end's own text, unchanged, behind a phrase that
// names what the user was doing ("Could not rename the chapter: …").
import { showToast } from '$lib/stores/toasts.svelte';

/** The text of a failure value: an Error's message, a string as it is, anything else stringified. */
export function failureText(err: unknown): string {
	if (err instanceof Error) {
		return err.message;
	}
	if (err === undefined || err === null) {
		return '';
	}
	return typeof err === 'string' ? err : String(err);
}

/** "ACTION: TEXT", or the action alone when the failure carries no text. */
export function commandErrorText(err: unknown, action: string): string {
	const text = failureText(err).trim();
	return text === '' ? action : `${action}: ${text}`;
}

/** Shows a failed command as an error toast behind the action phrase, and logs it for diagnosis. */
export function showCommandError(err: unknown, action: string): void {
	console.error(`[command] ${action}:`, err);
	showToast(commandErrorText(err, action), 'error');
}
