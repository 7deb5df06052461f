// "Import…": the manuscript file dialog, then the import window on the chosen file.
import { dialog } from '$lib/shell/bridge';
import { importQuery, openAppWindow } from '$lib/frame/windows';

export async function openImportDialog(): Promise<void> {
	try {
		const chosen = await dialog.open({
			title: 'Import manuscript',
			filters: [{ name: 'Manuscript', extensions: ['docx', 'odt', 'epub'] }]
		});
		const path = Array.isArray(chosen) ? chosen[0] : chosen;
		if (path) {
			await openAppWindow('import', importQuery(path));
		}
	} catch (err) {
		console.error('[home] import failed:', err);
	}
}
