// The update flow of the main window: ask the shell's updater for a newer release, ask the user,
// download and install it behind the overlay with up to three attempts, then restart. Pure logic:
// every shell call, dialog, timer and console line comes in through `UpdateDeps`, so the flow is
// tested without a browser.

export type UpdatePhase = 'idle' | 'downloading' | 'retrying' | 'installing';

export interface UpdateRecord {
	version: string;
	notes?: string | null;
}

export type DownloadEvent =
	| { event: 'Started'; contentLength?: number | null }
	| { event: 'Progress'; chunkLength?: number | null }
	| { event: 'Finished' };

export interface UpdateView {
	phase: UpdatePhase;
	version: string;
	downloaded: number;
	total: number;
}

export interface AskOptions {
	title: string;
	kind: 'info' | 'warning' | 'error';
	okLabel: string;
	cancelLabel: string;
}

export interface MessageOptions {
	title: string;
	kind: 'info' | 'warning' | 'error';
}

export interface UpdateDeps {
	check(): Promise<UpdateRecord | null>;
	downloadAndInstall(record: UpdateRecord, onEvent: (e: DownloadEvent) => void): Promise<void>;
	restart(): Promise<void>;
	/** Two-button dialog; true when the first button was chosen. */
	ask(text: string, options: AskOptions): Promise<boolean>;
	message(text: string, options: MessageOptions): Promise<void>;
	openUrl(url: string): Promise<void>;
	sleep(ms: number): Promise<void>;
	log(...parts: unknown[]): void;
	/** Called after every change of the view (phase, version, byte counts). */
	render(view: UpdateView): void;
	downloadPageUrl: string;
}

export const MAX_ATTEMPTS = 3;
export const RETRY_STEP_MS = 1500;
const MEGABYTE = 1_048_576;

/** Megabytes with exactly one decimal ("0.0" for nothing). */
export function formatMegabytes(bytes: number): string {
	return (bytes / MEGABYTE).toFixed(1);
}

/** Whole percentage of the download, capped at 100; 0 while the total is unknown. */
export function percentage(downloaded: number, total: number): number {
	if (total <= 0) {
		return 0;
	}
	return Math.min(100, Math.round((downloaded / total) * 100));
}

/** The overlay's title line for a phase. */
export function overlayTitle(phase: UpdatePhase): string {
	switch (phase) {
		case 'installing':
			return 'Installing update';
		case 'retrying':
			return 'Retrying download…';
		case 'downloading':
		case 'idle':
			return 'Downloading update';
	}
}

/** The overlay's status line under the progress track. */
export function overlayStatus(view: UpdateView): string {
	if (view.phase === 'installing') {
		return 'The app will close and restart automatically.';
	}
	if (view.phase === 'retrying') {
		return 'Connection interrupted — retrying…';
	}
	if (view.total > 0) {
		return `${formatMegabytes(view.downloaded)} / ${formatMegabytes(view.total)} MB · ${percentage(view.downloaded, view.total)}%`;
	}
	return `${formatMegabytes(view.downloaded)} MB downloaded…`;
}

export type FailureClass = 'interrupted' | 'not-verified' | 'failed';

const INTERRUPTED = [
	'decoding response body',
	'incomplete',
	'truncat',
	'transfer closed',
	'connection',
	'timed out',
	'timeout',
	'sending request',
	'reset',
	'dns',
	'network',
	'unreachable'
];
const NOT_VERIFIED = ['signature', 'pubkey', 'verify', 'minisign', 'untrusted'];

function errorText(err: unknown): string {
	if (err instanceof Error) {
		return err.message;
	}
	if (typeof err === 'object' && err !== null && 'message' in err) {
		return String((err as { message: unknown }).message);
	}
	return String(err);
}

/** The class of a failure, by pieces of its text; the first class that matches wins. */
export function classifyFailure(err: unknown): FailureClass {
	const text = errorText(err).toLowerCase();
	if (INTERRUPTED.some((p) => text.includes(p))) {
		return 'interrupted';
	}
	if (NOT_VERIFIED.some((p) => text.includes(p))) {
		return 'not-verified';
	}
	return 'failed';
}

export const FAILURE_DIALOGS: Record<FailureClass, { title: string; text: string }> = {
	interrupted: {
		title: 'Update download interrupted',
		text:
			'The download stopped before it finished. This is almost always caused by antivirus or firewall software scanning the download, a VPN/proxy, or an unstable connection, not a problem with the update itself.\n\n' +
			'Things to try:\n' +
			'•  Temporarily turn off your antivirus’s web / HTTPS scanning (or whitelist Tallowby), then update again.\n' +
			'•  Try a different or more stable network.\n' +
			'•  Download the installer manually, this usually gets around the issue.'
	},
	'not-verified': {
		title: 'Update could not be verified',
		text: 'The downloaded update failed its security check and was not installed. Please download the installer manually from the website instead.'
	},
	failed: {
		title: 'Update failed',
		text: 'The update could not be installed. You can try downloading the installer manually instead.'
	}
};

/** The question asked when a release is offered. */
export function questionText(record: UpdateRecord): string {
	return [
		`Version ${record.version} is available.`,
		record.notes ?? '',
		'Download and install now? The app will restart when finished.'
	].join('\n\n');
}

export const NOTHING_INSTALLED_TEXT =
	'The update is no longer offered, so nothing was installed. Tallowby stays at its current version.';

/** Runs the whole flow once. Never rejects. */
export async function runUpdateFlow(deps: UpdateDeps): Promise<void> {
	const view: UpdateView = { phase: 'idle', version: '', downloaded: 0, total: 0 };
	const show = (): void => deps.render({ ...view });
	try {
		const offered = await deps.check();
		if (!offered) {
			return;
		}
		const yes = await deps.ask(questionText(offered), {
			title: 'Update Available',
			kind: 'info',
			okLabel: 'Update',
			cancelLabel: 'Later'
		});
		if (!yes) {
			return;
		}
		view.version = offered.version;
		view.phase = 'downloading';
		show();

		let record: UpdateRecord = offered;
		let lastError: unknown = null;
		let installed = false;
		for (let attempt = 1; attempt <= MAX_ATTEMPTS; attempt++) {
			view.downloaded = 0;
			view.total = 0;
			show();
			if (attempt > 1) {
				const fresh = await deps.check();
				if (!fresh) {
					// Restarting here would report an installation that never happened.
					lastError = null;
					break;
				}
				record = fresh;
			}
			try {
				await deps.downloadAndInstall(record, (e) => {
					if (e.event === 'Started') {
						view.total = e.contentLength ?? 0;
					} else if (e.event === 'Progress') {
						view.downloaded += e.chunkLength ?? 0;
					} else {
						view.phase = 'installing';
					}
					show();
				});
				installed = true;
				lastError = null;
				break;
			} catch (err) {
				lastError = err;
				const totalPart = view.total > 0 ? ` of ${formatMegabytes(view.total)} MB` : '';
				deps.log(
					`[update] attempt ${attempt}/${MAX_ATTEMPTS} failed after ${formatMegabytes(view.downloaded)} MB${totalPart}:`,
					err
				);
				if (attempt < MAX_ATTEMPTS) {
					view.phase = 'retrying';
					show();
					await deps.sleep(RETRY_STEP_MS * attempt);
					view.phase = 'downloading';
					show();
				}
			}
		}
		if (lastError !== null) {
			throw lastError;
		}
		if (!installed) {
			view.phase = 'idle';
			show();
			await deps
				.message(NOTHING_INSTALLED_TEXT, { title: 'Update', kind: 'info' })
				.catch(() => undefined);
			return;
		}
		view.phase = 'installing';
		show();
		await deps.restart();
	} catch (err) {
		deps.log('Update failed:', err);
		if (view.phase === 'idle') {
			return;
		}
		view.phase = 'idle';
		show();
		await explainFailure(deps, err);
	}
}

async function explainFailure(deps: UpdateDeps, err: unknown): Promise<void> {
	try {
		const dialog = FAILURE_DIALOGS[classifyFailure(err)];
		const manual = await deps.ask(dialog.text, {
			title: dialog.title,
			kind: 'error',
			okLabel: 'Download manually',
			cancelLabel: 'Close'
		});
		if (!manual) {
			return;
		}
		try {
			await deps.openUrl(deps.downloadPageUrl);
		} catch (openErr) {
			deps.log('Manual download fallback failed:', openErr);
			await deps.message(
				'Couldn’t open the download automatically. Please visit the website to download the latest version.',
				{ title: 'Manual download', kind: 'warning' }
			);
		}
	} catch {
		// A failure while these dialogs are shown is ignored.
	}
}
