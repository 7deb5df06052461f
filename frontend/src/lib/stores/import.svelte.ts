// The import window: the manuscript file, the blocks and breaks of its last reading, the author's
// edits to the breaks, and the creation of the new project with its progress.
import { parseImportFile, type DetectedBreak, type ImportBlock } from '$lib/api';
import { failureText } from '$lib/api/errors';
import {
	addBreak,
	blockWordCounts,
	breaksByBlock,
	findProblems,
	methodChangeNeedsQuestion,
	removeBreak,
	renameBreak,
	titleFromPath,
	zoomAfterWheel,
	ZOOM_START
} from '$lib/import/breaks';
import {
	createImportedProject,
	ImportRefused,
	importRefusal,
	realCommands,
	type CreationCommands
} from '$lib/import/create';

export class ImportStore {
	path = $state('');
	title = $state('');
	// Replaced whole on every reading or edit; a deep proxy over thousands of blocks buys nothing.
	blocks = $state.raw<ImportBlock[]>([]);
	breaks = $state.raw<DetectedBreak[]>([]);
	method = $state('auto');
	format = $state('');
	loading = $state(true);
	error = $state('');
	busy = $state(false);
	status = $state('');
	done = $state(0);
	total = $state(0);
	zoom = $state(ZOOM_START);
	/** A method waiting for the author's answer to the question, or null. */
	pendingMethod = $state<string | null>(null);
	/** A message the author must acknowledge, or "". */
	message = $state('');

	breakAt = $derived(breaksByBlock(this.breaks));
	wordCounts = $derived(blockWordCounts(this.blocks));
	problems = $derived(findProblems(this.breaks, this.wordCounts));

	private parses = 0;

	constructor(private readonly commands: CreationCommands = realCommands) {}

	/** Starts on the path from the window's address. */
	async start(path: string): Promise<void> {
		this.path = path;
		if (!path) {
			this.loading = false;
			this.error = 'No file specified';
			return;
		}
		this.title = titleFromPath(path);
		await this.parse('auto');
	}

	async parse(method: string): Promise<void> {
		const mine = ++this.parses;
		this.loading = true;
		this.error = '';
		try {
			const result = await parseImportFile(this.path, method);
			if (mine !== this.parses) {
				return;
			}
			this.blocks = result.blocks;
			this.breaks = [...result.breaks].sort((a, b) => a.blockIndex - b.blockIndex);
			this.method = result.method;
			this.format = result.format;
		} catch (err) {
			if (mine === this.parses) {
				this.error = failureText(err);
			}
		} finally {
			if (mine === this.parses) {
				this.loading = false;
			}
		}
	}

	/** The author chose a method in the list; asks first when that would drop manual breaks. */
	async chooseMethod(method: string): Promise<void> {
		if (methodChangeNeedsQuestion(this.breaks, this.method)) {
			this.pendingMethod = method;
			return;
		}
		await this.parse(method);
	}

	async answerMethodQuestion(proceed: boolean): Promise<void> {
		const method = this.pendingMethod;
		this.pendingMethod = null;
		if (proceed && method !== null) {
			await this.parse(method);
		}
	}

	addBreak(index: number): void {
		this.breaks = addBreak(this.breaks, this.blocks, index);
	}

	removeBreak(index: number): void {
		this.breaks = removeBreak(this.breaks, index);
	}

	renameBreak(index: number, title: string): void {
		this.breaks = renameBreak(this.breaks, index, title);
	}

	wheel(deltaY: number): void {
		this.zoom = zoomAfterWheel(this.zoom, deltaY);
	}

	/** Creates the project; on success the window closes, on failure it stays as it was. */
	async create(): Promise<void> {
		if (this.busy) {
			return;
		}
		const refusal = importRefusal({ title: this.title, breaks: this.breaks });
		if (refusal) {
			this.message = refusal;
			return;
		}
		this.busy = true;
		try {
			await createImportedProject(
				{ title: this.title, blocks: this.blocks, breaks: this.breaks },
				this.commands,
				(p) => {
					this.status = p.status;
					this.done = p.done;
					this.total = p.total;
				}
			);
		} catch (err) {
			this.status = '';
			if (err instanceof ImportRefused) {
				this.message = err.message;
				return;
			}
			console.error('[import] creating the project failed:', err);
			this.message = `Import failed: ${failureText(err)}`;
		} finally {
			this.busy = false;
		}
	}
}
