// Binds the update flow to the shell: the updater plug-in, the process restart, native dialogs,
// the desktop's browser, real timers and the console.
import { dialog, invoke, listen, opener, process } from '$lib/shell/bridge';
import type { DownloadEvent, UpdateDeps, UpdateRecord, UpdateView } from './flow';

/** The maker's download page, opened by "Download manually". */
export const DOWNLOAD_PAGE_URL = 'https://tallowby.app/download';

/** An offered release as the shell answers it; `rid` names it in the download call. */
interface ShellUpdateRecord extends UpdateRecord {
	rid: number;
}

export function shellUpdateDeps(render: (view: UpdateView) => void): UpdateDeps {
	return {
		check: () => invoke<ShellUpdateRecord | null>('plugin:updater|check'),
		async downloadAndInstall(record, onEvent) {
			const rid = (record as ShellUpdateRecord).rid;
			const event = `tlw://updater-download/${rid}`;
			const unlisten = await listen<DownloadEvent>(event, (e) => onEvent(e.payload));
			try {
				await invoke<null>('plugin:updater|download_and_install', { rid, onEvent: event });
			} finally {
				await unlisten();
			}
		},
		restart: () => process.relaunch(),
		ask: (text, o) =>
			dialog.message(text, {
				title: o.title,
				kind: o.kind,
				okLabel: o.okLabel,
				cancelLabel: o.cancelLabel
			}),
		message: async (text, o) => {
			await dialog.message(text, { title: o.title, kind: o.kind });
		},
		openUrl: (url) => opener.openUrl(url),
		sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
		log: (...parts) => console.error(...parts),
		render,
		downloadPageUrl: DOWNLOAD_PAGE_URL
	};
}
