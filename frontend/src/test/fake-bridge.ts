// Stand-in for the shell bridge in the front-end tests (aliased in vite.config.ts): records every
// command call, answers through a replaceable handler, and keeps files in memory.

type Handler = (cmd: string, args: Record<string, unknown>) => unknown;

interface FsOptions {
	baseDir?: string;
}

export const fakeBridge = {
	calls: [] as { cmd: string; args: Record<string, unknown> }[],
	handler: (() => null) as Handler,
	/** Files by path; paths relative to a base directory are kept as "<base>:<path>". */
	files: new Map<string, string>(),
	/** Folders by absolute path, with the names they list. */
	dirs: new Map<string, string[]>(),
	label: 'main',
	windows: [] as { label: string; options: Record<string, unknown> }[],
	/** Events sent to one window, in order. */
	emitted: [] as { label: string; event: string; payload: unknown }[],
	/** Labels of the windows closed. */
	closed: [] as string[],
	/** Event handlers by event name (`listen`); `deliver` calls them. */
	listeners: new Map<string, ((e: { event: string; payload: unknown }) => void)[]>(),
	reset(): void {
		this.calls = [];
		this.handler = () => null;
		this.files.clear();
		this.dirs.clear();
		this.label = 'main';
		this.windows = [];
		this.emitted = [];
		this.closed = [];
		this.listeners.clear();
	},
	/** Delivers an event to this page's listeners, as the shell would. */
	deliver(event: string, payload?: unknown): void {
		for (const handler of this.listeners.get(event) ?? []) {
			handler({ event, payload });
		}
	}
};

function key(path: string, options?: FsOptions): string {
	return options?.baseDir ? `${options.baseDir}:${path}` : path;
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
	fakeBridge.calls.push({ cmd, args });
	return (await fakeBridge.handler(cmd, args)) as T;
}

export const fs = {
	async readTextFile(path: string, options?: FsOptions): Promise<string> {
		const text = fakeBridge.files.get(key(path, options));
		if (text === undefined) {
			throw `failed to open file at path: ${path}`;
		}
		return text;
	},
	async writeTextFile(path: string, text: string, options?: FsOptions): Promise<void> {
		fakeBridge.files.set(key(path, options), text);
	},
	/** Byte writes go through the handler ("plugin:fs|write_file"), so a test can make one fail. */
	async writeFile(path: string, data: Uint8Array): Promise<void> {
		await invoke('plugin:fs|write_file', { path, data });
	},
	async readDir(path: string): Promise<{ name: string; isFile: boolean; isDirectory: boolean }[]> {
		const names = fakeBridge.dirs.get(path);
		if (!names) {
			throw `forbidden path: ${path}`;
		}
		return names.map((name) => ({ name, isFile: true, isDirectory: false }));
	},
	async exists(path: string): Promise<boolean> {
		if (fakeBridge.files.has(path)) {
			return true;
		}
		const slash = path.lastIndexOf('/');
		return fakeBridge.dirs.get(path.slice(0, slash))?.includes(path.slice(slash + 1)) ?? false;
	}
};

export function currentLabel(): string {
	return fakeBridge.label;
}

export async function openWindow(label: string, options: Record<string, unknown>): Promise<void> {
	fakeBridge.windows.push({ label, options });
}

export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
	fakeBridge.emitted.push({ label, event, payload });
}

/** An event to every window is recorded with the label "*". */
export async function emit(event: string, payload?: unknown): Promise<void> {
	fakeBridge.emitted.push({ label: '*', event, payload });
}

export async function listen(
	event: string,
	handler: (e: { event: string; payload: unknown }) => void
): Promise<() => void> {
	const list = fakeBridge.listeners.get(event) ?? [];
	list.push(handler);
	fakeBridge.listeners.set(event, list);
	return () => {
		const now = fakeBridge.listeners.get(event) ?? [];
		fakeBridge.listeners.set(
			event,
			now.filter((h) => h !== handler)
		);
	};
}

/** The file dialogs answer through the handler ("plugin:dialog|save", "plugin:dialog|open"). */
export const dialog = {
	save: (options: Record<string, unknown> = {}) =>
		invoke<string | null>('plugin:dialog|save', { options }),
	open: (options: Record<string, unknown> = {}) =>
		invoke<string | string[] | null>('plugin:dialog|open', { options })
};

export const windows = {
	async close(label?: string): Promise<void> {
		fakeBridge.closed.push(label ?? fakeBridge.label);
	},
	/** This window and the ones opened, less the closed ones. */
	async labels(): Promise<string[]> {
		return [fakeBridge.label, ...fakeBridge.windows.map((w) => w.label)].filter(
			(l) => !fakeBridge.closed.includes(l)
		);
	}
};
