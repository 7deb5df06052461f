// The page's road to the shell: application commands, shell events between windows, opening
// windows, and the shell operations the application's capability grants (file system, dialogs,
// opener, process, path, app; the log plug-in is wired but granted to no window). Everything goes
// through the bridge object the shell injects into pages of the application origin
// (src/shell/page/bridge.js); a page of any other origin has none, and every call here then fails.
//
// Errors: a failed call rejects with the back end's error text as a plain string, unchanged.
//
// Bytes: a Uint8Array (or ArrayBuffer) anywhere in the arguments travels as base64 beside the
// JSON and reaches the back end where it was, as a byte array; the back end and the headless
// runner still see it exactly like a JSON array of numbers (an array of numbers is accepted too,
// only slower). In an answer, every byte array the back end produced (a command's byte field, a
// file's contents) arrives as a Uint8Array at its place, and a raw byte answer (`export_epub`,
// `fs.readFile`) arrives as one Uint8Array. Arrays of numbers that are not byte arrays (ids,
// counts) stay arrays.

/** Folders that paths of the file-system and path operations may be relative to. */
export type BaseDirectory =
	| 'AppData'
	| 'AppLocalData'
	| 'AppConfig'
	| 'AppCache'
	| 'AppLog'
	| 'Home'
	| 'Document'
	| 'Desktop'
	| 'Download'
	| 'Picture'
	| 'Audio'
	| 'Video'
	| 'Temp'
	| 'Resource'
	| 'Cache'
	| 'Config'
	| 'Data'
	| 'LocalData';

/** One delivered shell event. */
export interface ShellEvent<T = unknown> {
	event: string;
	/** Label of the window that sent it. */
	source: string;
	payload: T;
	/** The listener's id in this page. */
	id: number;
}

export interface WindowOptions {
	/** A route of the front end, such as "/import?filepath=…". */
	url: string;
	title?: string;
	width?: number;
	height?: number;
	resizable?: boolean;
	maximized?: boolean;
	center?: boolean;
	focus?: boolean;
	visible?: boolean;
}

interface InjectedBridge {
	label: string;
	invoke(cmd: string, args?: unknown): Promise<unknown>;
	listen(event: string, handler: (e: ShellEvent) => void): Promise<() => Promise<unknown>>;
	emit(event: string, payload?: unknown): Promise<unknown>;
	emitTo(label: string, event: string, payload?: unknown): Promise<unknown>;
	openWindow(label: string, options: WindowOptions): Promise<unknown>;
}

function bridge(): InjectedBridge {
	const b = (globalThis as { __TLW__?: InjectedBridge }).__TLW__;
	if (!b) {
		throw 'the shell bridge is not available in this page';
	}
	return b;
}

/** Calls an application command or a shell operation ("plugin:area|op"); resolves with its answer. */
export function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
	try {
		return bridge().invoke(cmd, args ?? {}) as Promise<T>;
	} catch (e) {
		return Promise.reject(e);
	}
}

/** The label of this page's window ("main", "import-1700000000000", …); "" without a bridge. */
export function currentLabel(): string {
	return (globalThis as { __TLW__?: InjectedBridge }).__TLW__?.label ?? '';
}

/**
 * Listens to a shell event in this window; resolves, once the shell knows the listener, with a
 * function that stops listening.
 */
export async function listen<T>(
	event: string,
	handler: (e: ShellEvent<T>) => void
): Promise<() => void> {
	const stop = await bridge().listen(event, handler as (e: ShellEvent) => void);
	return () => {
		stop().catch((e) => console.error('[events]', e));
	};
}

/** Sends an event to every window that listens to it. */
export async function emit(event: string, payload?: unknown): Promise<void> {
	await bridge().emit(event, payload);
}

/** Sends an event to the window with this label only. */
export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
	await bridge().emitTo(label, event, payload);
}

/** Opens a window on a route; rejects with the shell's text when the label is taken. */
export async function openWindow(label: string, options: WindowOptions): Promise<void> {
	await bridge().openWindow(label, options);
}

/** Operations on a window: this page's own unless a label is given. */
export const windows = {
	close: (label?: string) => invoke<null>('plugin:window|close', { label }).then(() => undefined),
	minimize: (label?: string) =>
		invoke<null>('plugin:window|minimize', { label }).then(() => undefined),
	toggleMaximize: (label?: string) =>
		invoke<null>('plugin:window|internal_toggle_maximize', { label }).then(() => undefined),
	isMaximized: (label?: string) => invoke<boolean>('plugin:window|is_maximized', { label }),
	title: (label?: string) => invoke<string>('plugin:window|title', { label }),
	labels: () => invoke<string[]>('plugin:window|get_all_windows')
};

export interface FsOptions {
	baseDir?: BaseDirectory;
}

export interface DirEntry {
	name: string;
	isDirectory: boolean;
	isFile: boolean;
	isSymlink: boolean;
}

/** File access within the capability's scope: "forbidden path: …" outside it. */
export const fs = {
	exists: (path: string, options: FsOptions = {}) =>
		invoke<boolean>('plugin:fs|exists', { path, options }),
	mkdir: (path: string, options: FsOptions & { recursive?: boolean } = {}) =>
		invoke<null>('plugin:fs|mkdir', { path, options }).then(() => undefined),
	readDir: (path: string, options: FsOptions = {}) =>
		invoke<DirEntry[]>('plugin:fs|read_dir', { path, options }),
	readFile: (path: string, options: FsOptions = {}) =>
		invoke<Uint8Array>('plugin:fs|read_file', { path, options }),
	readTextFile: (path: string, options: FsOptions = {}) =>
		invoke<string>('plugin:fs|read_text_file', { path, options }),
	/** Replaces the whole file (through a temporary file, so a crash never leaves half of it). */
	writeTextFile: (
		path: string,
		data: string,
		options: FsOptions & { append?: boolean; create?: boolean } = {}
	) => invoke<null>('plugin:fs|write_text_file', { path, data, options }).then(() => undefined),
	writeFile: (
		path: string,
		data: Uint8Array,
		options: FsOptions & { append?: boolean; create?: boolean } = {}
	) => invoke<null>('plugin:fs|write_file', { path, data, options }).then(() => undefined),
	remove: (path: string, options: FsOptions & { recursive?: boolean } = {}) =>
		invoke<null>('plugin:fs|remove', { path, options }).then(() => undefined)
};

export interface DialogFilter {
	name: string;
	extensions: string[];
}

export interface OpenDialogOptions {
	title?: string;
	defaultPath?: string;
	directory?: boolean;
	multiple?: boolean;
	filters?: DialogFilter[];
}

export interface SaveDialogOptions {
	title?: string;
	defaultPath?: string;
	filters?: DialogFilter[];
}

export interface MessageOptions {
	title?: string;
	kind?: 'info' | 'warning' | 'error';
	okLabel?: string;
	/** A second button; the answer is true only for the first (okLabel). */
	cancelLabel?: string;
}

/** Native dialogs; what the user picks becomes reachable by `fs` until the application exits. */
export const dialog = {
	/** The chosen path (or paths with `multiple`), or null when dismissed. */
	open: (options: OpenDialogOptions = {}) =>
		invoke<string | string[] | null>('plugin:dialog|open', { options }),
	save: (options: SaveDialogOptions = {}) =>
		invoke<string | null>('plugin:dialog|save', { options }),
	message: (message: string, options: MessageOptions = {}) =>
		invoke<boolean>('plugin:dialog|message', { message, ...options })
};

/** The desktop's default handlers; only http(s), mailto and tel addresses open. */
export const opener = {
	openUrl: (url: string) => invoke<null>('plugin:opener|open_url', { url }).then(() => undefined),
	revealItemInDir: (path: string) =>
		invoke<null>('plugin:opener|reveal_item_in_dir', { path }).then(() => undefined)
};

export const process = {
	exit: (code = 0) => invoke<null>('plugin:process|exit', { code }).then(() => undefined),
	/** Starts the application anew. */
	relaunch: () => invoke<null>('plugin:process|restart').then(() => undefined)
};

export const path = {
	resolveDirectory: (directory: BaseDirectory, path?: string) =>
		invoke<string>('plugin:path|resolve_directory', { directory, path }),
	appDataDir: () => invoke<string>('plugin:path|resolve_directory', { directory: 'AppData' }),
	join: (...paths: string[]) => invoke<string>('plugin:path|join', { paths }),
	normalize: (path: string) => invoke<string>('plugin:path|normalize', { path }),
	basename: (path: string, ext?: string) => invoke<string>('plugin:path|basename', { path, ext }),
	dirname: (path: string) => invoke<string>('plugin:path|dirname', { path }),
	extname: (path: string) => invoke<string>('plugin:path|extname', { path }),
	isAbsolute: (path: string) => invoke<boolean>('plugin:path|is_absolute', { path })
};

export const app = {
	getVersion: () => invoke<string>('plugin:app|version'),
	getName: () => invoke<string>('plugin:app|name'),
	getIdentifier: () => invoke<string>('plugin:app|identifier')
};

/** Records for the log facility; the capability grants this to no window, so each call rejects. */
export const log = {
	write: (level: 'error' | 'warn' | 'info' | 'debug' | 'trace', message: string) =>
		invoke<null>('plugin:log|log', { level, message }).then(() => undefined)
};
