// The formatting page's data: the book's format profiles and the selected one, the last compile's
// answer (page count, timing, section pages, chapter-ending report), the profile operations, and
// the PDF export. The page holds what belongs to the view (scrolling, the visibility observer).
import * as api from '$lib/api';
import { rawReplyBytes } from '$lib/api/bytes';
import { PendingSave } from '$lib/api/pending-save';
import { failureText } from '$lib/api/errors';
import { dialog, fs } from '$lib/shell/bridge';
import { changeSettings, getSettings } from '$lib/settings/settings';
import { DEFAULT_DEVICE } from '$lib/format/devices';
import { flushCategoryWrites } from '$lib/format/editor-state.svelte';
import { lengthUnitOf, type LengthUnit } from '$lib/format/units';
import { showToast } from '$lib/stores/toasts.svelte';
import {
	decodedSize,
	estimateSize,
	type ImageSizes,
	type SizeEstimate
} from '$lib/format/ebook/estimate';
import { exportEbook, loadEbookSource } from '$lib/format/ebook/export';
import { sectionFiles } from '$lib/format/ebook/reader';
import { buildEpubForPreview } from '$lib/format/ebook/request';
import { CompileQueue, type CompileOutcome } from '$lib/format/compile-queue';
import {
	fileNameOf,
	keptReport,
	profileKey,
	storedOffset,
	type CompileTiming,
	type DepthReport
} from '$lib/format/preview';

export interface FormatProfile {
	id: number;
	name: string;
	target_type: string;
	trim_width_in: number;
	trim_height_in: number;
	margin_top_in: number;
	margin_bottom_in: number;
	margin_outside_in: number;
	margin_inside_in: number;
	font_body: string;
	font_size_pt: number;
	line_spacing: number;
	print_layout_json: string;
	paragraph_json: string;
	[field: string]: unknown;
}

interface CompileAnswer {
	page_count: number;
	timing: CompileTiming;
	section_pages: Record<string, number> | null;
	depth: DepthReport | null;
}

export type SidebarMode = 'pages' | 'custom' | 'export';

export class FormatStore {
	loading = $state(true);
	profiles = $state.raw<FormatProfile[]>([]);
	selectedId = $state<number | null>(null);
	bookId = $state<number | null>(null);
	clipboard = $state.raw<FormatProfile | null>(null);
	sidebarWidth = $state(320);
	mode = $state<SidebarMode>('pages');
	category = $state('chapter-headings');
	editorGeneration = $state(0);
	lengthUnit = $state<LengthUnit>('in');
	device = $state(DEFAULT_DEVICE);

	pageCount = $state(0);
	timing = $state.raw<CompileTiming | null>(null);
	// The sidebar's width is a preference of the application, written once a drag has ended.
	private readonly widthSave = new PendingSave<number>({
		delayMs: 300,
		write: (width) => changeSettings({ formatSidebarWidth: width }),
		onError: (err) => console.warn('[format] saving the sidebar width failed:', err),
		appWide: true
	});
	report = $state.raw<DepthReport | null>(null);
	sectionPages = $state.raw<Record<string, number>>({});
	imageVersion = $state(Date.now());
	compiling = $state(false);
	compileError = $state<string | null>(null);

	exporting = $state(false);
	exportError = $state<string | null>(null);

	/** The e-book export's image compression level; held while the page is open. */
	compression = $state('none');
	estimate = $state.raw<SizeEstimate | null>(null);
	/** The estimate's measured images, read once while the page lives. Nothing is drawn from it. */
	// eslint-disable-next-line svelte/prefer-svelte-reactivity
	readonly imageSizes: ImageSizes = new Map();
	estimating = $state(false);
	private estimateRun = 0;
	/** Called when the preview is refreshed for an e-book profile; set by the device preview. */
	onEbookRefresh: (() => void) | null = null;

	/** The preview's scroll offset now; set by the view. */
	currentOffset: () => number = () => 0;
	/** Called after each delivered compile with the offset the view goes back to. */
	onCompiled: ((offset: number) => void) | null = null;
	private restoreTo: Promise<number> = Promise.resolve(0);

	private started = 0;
	private readonly queue = new CompileQueue<CompileAnswer>(
		() => {
			this.started = performance.now();
			performance.mark('tlw-format-compile-sent');
			return api.compilePreview(this.selectedId ?? 0) as unknown as Promise<CompileAnswer>;
		},
		(outcome) => this.compiled(outcome)
	);

	get selected(): FormatProfile | null {
		return this.profiles.find((p) => p.id === this.selectedId) ?? null;
	}

	get isEbook(): boolean {
		return this.selected?.target_type === 'ebook';
	}

	/** Keeps the sidebar's width as dragged to, written after a short wait. */
	keepSidebarWidth(): void {
		this.widthSave.schedule(this.sidebarWidth);
	}

	/** Writes a sidebar width that still waits (the page is closing). */
	flushSidebarWidth(): Promise<void> {
		return this.widthSave.flush();
	}

	/**
	 * Steps 2 to 6 of opening the page; the selection is forgotten when `fresh` (another book). The
	 * reads all go out at once (the back end answers commands in the order they were sent, so the
	 * profiles are read after the seeding), and the compile leaves as soon as the profile to show
	 * is known.
	 */
	async load(fresh = false): Promise<void> {
		this.loading = true;
		if (fresh) {
			this.selectedId = null;
		}
		const settingsRead = getSettings();
		const bookRead = api.getActiveBook();
		const seeded = api.seedFormatProfiles();
		const profilesRead = api.getFormatProfiles();
		const savedRead = bookRead.then((book) => api.getProjectSetting(profileKey(book?.id ?? null)));
		// Nothing is left unhandled while an earlier read is awaited.
		savedRead.catch(() => {});
		seeded.catch(() => {});
		profilesRead.catch(() => {});
		settingsRead.catch(() => {});
		const book = await bookRead;
		this.bookId = book?.id ?? null;
		await seeded;
		this.profiles = (await profilesRead) as unknown as FormatProfile[];
		if (this.selectedId === null || !this.selected) {
			let saved = 0;
			try {
				saved = Number((await savedRead) ?? 0);
			} catch {
				saved = 0;
			}
			const found = saved ? this.profiles.find((p) => p.id === saved) : undefined;
			this.selectedId = (found ?? this.profiles[0])?.id ?? null;
		}
		this.refresh();
		const settings = await settingsRead;
		this.lengthUnit = lengthUnitOf(settings);
		if (typeof settings.formatSidebarWidth === 'number' && settings.formatSidebarWidth > 0) {
			this.sidebarWidth = settings.formatSidebarWidth;
		}
		const clip = settings.formatClipboard;
		this.clipboard =
			clip && typeof clip === 'object' && typeof (clip as FormatProfile).id === 'number'
				? (clip as FormatProfile)
				: null;
		this.loading = false;
	}

	async reloadProfiles(): Promise<void> {
		this.profiles = (await api.getFormatProfiles()) as unknown as FormatProfile[];
	}

	/** After a settings editor's write: the profiles again, then a new preview. */
	async edited(): Promise<void> {
		await this.reloadProfiles();
		this.refresh();
	}

	async select(id: number): Promise<void> {
		this.selectedId = id;
		this.rememberSelection();
		this.refresh();
	}

	private rememberSelection(): void {
		if (this.selectedId !== null) {
			api.setProjectSetting(profileKey(this.bookId), this.selectedId).catch(() => {});
		}
	}

	/** Recompiles the selected profile; see CompileQueue for how bursts are folded. */
	refresh(): void {
		const profile = this.selected;
		if (!profile) {
			return;
		}
		if (profile.target_type === 'ebook') {
			// The device preview comes with the e-book builder; the print state is cleared.
			this.pageCount = 0;
			this.timing = null;
			this.report = null;
			this.onEbookRefresh?.();
			return;
		}
		this.compiling = true;
		this.compileError = null;
		// The compile leaves at once; the offset to come back to is only needed with its answer.
		this.restoreTo = this.offsetToRestore(profile.id);
		this.queue.trigger();
	}

	/** The view's current offset when above 0, else the one stored for the profile. */
	private async offsetToRestore(profileId: number): Promise<number> {
		const current = this.currentOffset();
		if (current > 0) {
			return current;
		}
		try {
			return storedOffset(await api.getProjectSetting(`format_scroll_${profileId}`));
		} catch {
			return 0;
		}
	}

	private compiled(outcome: CompileOutcome<CompileAnswer>): void {
		performance.mark('tlw-format-compile-answered', {
			detail: outcome.ok ? outcome.value.timing.total_ms : null
		});
		if (outcome.ok) {
			const r = outcome.value;
			this.pageCount = r.page_count;
			this.timing = r.timing;
			this.report = keptReport(r.depth);
			this.sectionPages = r.section_pages ?? {};
			this.imageVersion += 1;
			console.info(
				`[format] compile: ${Math.round(performance.now() - this.started)}ms wall, ` +
					`${Math.round(r.timing.total_ms)}ms back end (db ${Math.round(r.timing.db_load_ms)}, ` +
					`ydoc ${Math.round(r.timing.ydoc_extract_ms)}, markup ${Math.round(r.timing.markup_build_ms)}, ` +
					`compile ${Math.round(r.timing.typst_compile_ms)}), ${r.page_count} pages, ` +
					`${r.timing.chapter_count} chapters`
			);
		} else {
			this.compileError = failureText(outcome.error);
			this.pageCount = 0;
			this.timing = null;
			this.report = null;
		}
		this.compiling = false;
		const deliver = this.onCompiled;
		void this.restoreTo.then((offset) => deliver?.(offset));
	}

	/** A page image of the preview has been drawn (marked for the page's benchmark). */
	pageDrawn(): void {
		performance.mark('tlw-format-page-drawn');
	}

	/** Writes the trimmed name (the old one when blank) with the profile's other scalars. */
	async rename(id: number, text: string): Promise<void> {
		const p = this.profiles.find((x) => x.id === id);
		if (!p) {
			return;
		}
		const name = text.trim() || p.name;
		try {
			await api.updateFormatProfile(
				p.id,
				name,
				p.target_type,
				p.trim_width_in,
				p.trim_height_in,
				p.margin_top_in,
				p.margin_bottom_in,
				p.margin_outside_in,
				p.margin_inside_in,
				p.font_body,
				p.font_size_pt,
				p.line_spacing
			);
		} catch (err) {
			showToast(`Rename failed: ${failureText(err)}`, 'error');
		}
		await this.reloadProfiles();
	}

	async copy(): Promise<void> {
		const p = this.selected;
		if (!p) {
			return;
		}
		this.clipboard = p;
		await changeSettings({ formatClipboard: p });
		showToast(`Copied settings from "${p.name}"`, 'success');
	}

	get canPaste(): boolean {
		return this.clipboard !== null && this.clipboard.id !== this.selectedId;
	}

	async paste(): Promise<void> {
		const target = this.selected;
		if (!target || !this.clipboard) {
			return;
		}
		if (this.clipboard.id === target.id) {
			showToast('Cannot paste a profile onto itself', 'info');
			return;
		}
		try {
			// An edit still waiting for its timer is written first, so the pasted settings win.
			await flushCategoryWrites();
			await api.pasteFormatProfileSettings(target.id, this.clipboard);
			await this.reloadProfiles();
			this.editorGeneration += 1;
			showToast(`Pasted settings into "${target.name}"`, 'success');
			this.refresh();
		} catch (err) {
			showToast(`Paste failed: ${failureText(err)}`, 'error');
		}
	}

	/** Creates a profile, blank at 6 × 9 inches or a copy of `sourceId`, and selects it. */
	async create(name: string, sourceId: number | null, targetType: string): Promise<void> {
		const trimmed = name.trim();
		if (!trimmed) {
			return;
		}
		const id =
			sourceId !== null
				? await api.duplicateFormatProfile(sourceId, trimmed)
				: await api.addFormatProfile(trimmed, targetType, 6, 9);
		await this.reloadProfiles();
		this.selectedId = id;
		this.rememberSelection();
		this.refresh();
	}

	/** Deletes the selected profile unless it is the only one, and selects another. */
	async remove(): Promise<void> {
		const p = this.selected;
		if (!p || this.profiles.length <= 1) {
			return;
		}
		await api.deleteFormatProfile(p.id);
		await this.reloadProfiles();
		this.selectedId = this.profiles.find((x) => x.id !== p.id)?.id ?? null;
		this.rememberSelection();
		this.refresh();
	}

	async exportPdf(): Promise<void> {
		const p = this.selected;
		if (this.exporting || this.pageCount === 0 || !p) {
			return;
		}
		this.exporting = true;
		this.exportError = null;
		try {
			const bytes = rawReplyBytes(await api.exportFormatPdf(p.id));
			const path = await dialog.save({
				title: 'Save PDF',
				defaultPath: `${p.name || 'export'}.pdf`,
				filters: [{ name: 'PDF', extensions: ['pdf'] }]
			});
			if (path) {
				await fs.writeFile(path, bytes);
				showToast(`PDF exported to ${fileNameOf(path)}`, 'success');
			}
		} catch (err) {
			console.error('[format] PDF export failed:', err);
			this.exportError = failureText(err);
			showToast(`Export failed: ${this.exportError}`, 'error');
		} finally {
			this.exporting = false;
		}
	}

	/**
	 * The selected e-book profile's EPUB bytes for the device preview with the content file of each
	 * page-list entry in them, or null.
	 */
	async previewEpub(): Promise<{ bytes: Uint8Array; files: Record<string, string> } | null> {
		const p = this.selected;
		if (!p || p.target_type !== 'ebook') {
			return null;
		}
		try {
			const source = await loadEbookSource(p);
			const bytes = await buildEpubForPreview(source);
			return bytes ? { bytes, files: sectionFiles(source) } : null;
		} catch (err) {
			console.error('[format] buildEpubForPreview failed:', err);
			return null;
		}
	}

	async exportEbook(): Promise<void> {
		const p = this.selected;
		if (!p || p.target_type !== 'ebook') {
			return;
		}
		await exportEbook(this, () => loadEbookSource(p), this.compression);
	}

	/**
	 * The EPUB size estimate at the chosen level. Only the last one asked for is shown, and it alone
	 * ends "calculating…": an earlier one (another level or profile) may finish after it.
	 */
	async estimateExportSize(level = this.compression): Promise<SizeEstimate | null> {
		const p = this.selected;
		if (!p || p.target_type !== 'ebook') {
			return null;
		}
		const run = ++this.estimateRun;
		const latest = () => run === this.estimateRun;
		this.estimating = true;
		try {
			const source = await loadEbookSource(p);
			const e = await estimateSize(
				source.chapters,
				source.pages,
				level,
				decodedSize,
				this.imageSizes
			);
			if (latest()) {
				this.estimate = e;
			}
			return e;
		} catch (err) {
			console.error('[format] estimateExportSize failed', err);
			if (latest()) {
				this.estimate = null;
			}
			return null;
		} finally {
			if (latest()) {
				this.estimating = false;
			}
		}
	}
}
