// The key-sound player: reads the sound manifest once per page, loads and decodes one sound set at
// a time, and plays one random sound of a category (or of the whole set) per key press. A newer
// selection supersedes a load in flight: each load carries a generation number and is dropped when
// that number is no longer current. Failures end in silence and are not reported.

export interface SoundSet {
	id: string;
	label: string;
	files?: string[];
	categories?: Record<string, string[]>;
}

export interface SoundManifest {
	sets: SoundSet[];
}

/** What the player needs of the platform; injected so tests can stand in for Web Audio. */
export interface AudioPlatform {
	fetchBytes(url: string): Promise<ArrayBuffer>;
	fetchText(url: string): Promise<string>;
	/** A new audio context, or null where the platform has none. */
	createContext(): AudioContext | null;
	random(): number;
}

const BASE = '/sounds/key-sounds/';
const DEFAULT_VOLUME = 0.5;

/** A volume from any value: a finite number clamped to 0..1; anything else 0.5. */
export function clampVolume(value: unknown): number {
	if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) {
		return DEFAULT_VOLUME;
	}
	const n = Number(value);
	return Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : DEFAULT_VOLUME;
}

export class KeySoundPlayer {
	private context: AudioContext | null = null;
	private gain: GainNode | null = null;
	private manifest: SoundManifest | null = null;
	private currentId = 'off';
	private pool: AudioBuffer[] = [];
	private categories = new Map<string, AudioBuffer[]>();
	private generation = 0;
	private volume = DEFAULT_VOLUME;

	constructor(private readonly platform: AudioPlatform) {}

	/** The manifest, read once; an unreadable one becomes (and stays) a manifest without sets. */
	async loadManifest(): Promise<SoundManifest> {
		if (this.manifest) {
			return this.manifest;
		}
		let manifest: SoundManifest = { sets: [] };
		try {
			const parsed: unknown = JSON.parse(await this.platform.fetchText(`${BASE}manifest.json`));
			if (
				parsed !== null &&
				typeof parsed === 'object' &&
				Array.isArray((parsed as SoundManifest).sets)
			) {
				manifest = parsed as SoundManifest;
			}
		} catch {
			// an unreadable manifest offers no sets
		}
		this.manifest = manifest;
		return manifest;
	}

	/** Makes `id` the current set ("off" when empty) and loads it; a later selection wins. */
	async selectSet(id: string | null | undefined): Promise<void> {
		this.currentId = id || 'off';
		this.pool = [];
		this.categories = new Map();
		const load = ++this.generation;
		if (this.currentId === 'off') {
			return;
		}
		const context = this.ensureContext();
		const manifest = await this.loadManifest();
		const set = manifest.sets.find((s) => s.id === this.currentId);
		if (!context || !set || !Array.isArray(set.files) || set.files.length === 0) {
			return;
		}
		const files = set.files;
		const decoded = await Promise.all(
			files.map(async (name) => {
				try {
					const bytes = await this.platform.fetchBytes(
						`${BASE}${set.id}/${encodeURIComponent(name)}`
					);
					return await context.decodeAudioData(bytes);
				} catch {
					return null;
				}
			})
		);
		if (load !== this.generation) {
			return;
		}
		const byName = new Map<string, AudioBuffer>();
		decoded.forEach((buffer, i) => {
			if (buffer) {
				byName.set(files[i], buffer);
				this.pool.push(buffer);
			}
		});
		for (const [category, names] of Object.entries(set.categories ?? {})) {
			const buffers = (Array.isArray(names) ? names : [])
				.map((n) => byName.get(n))
				.filter((b): b is AudioBuffer => b !== undefined);
			if (buffers.length > 0) {
				this.categories.set(category, buffers);
			}
		}
	}

	/** Plays one sound of `category` (or of the whole set when it has none), at once. */
	play(category?: string): void {
		if (this.currentId === 'off' || !this.context || !this.gain) {
			return;
		}
		const candidates = (category && this.categories.get(category)) || this.pool;
		if (candidates.length === 0) {
			return;
		}
		if (this.context.state === 'suspended') {
			void this.context.resume().catch(() => {});
		}
		const buffer = candidates[Math.floor(this.platform.random() * candidates.length)];
		const source = this.context.createBufferSource();
		source.buffer = buffer;
		source.connect(this.gain);
		source.start();
	}

	/** Keeps the volume and applies it at once, also to sounds already playing. */
	setVolume(value: unknown): void {
		this.volume = clampVolume(value);
		if (this.gain) {
			this.gain.gain.value = this.volume;
		}
	}

	private ensureContext(): AudioContext | null {
		if (!this.context) {
			const context = this.platform.createContext();
			if (!context) {
				return null;
			}
			this.context = context;
			this.gain = context.createGain();
			this.gain.gain.value = this.volume;
			this.gain.connect(context.destination);
		}
		return this.context;
	}
}

type AudioContextClass = new () => AudioContext;

const webPlatform: AudioPlatform = {
	async fetchBytes(url) {
		return (await fetch(url)).arrayBuffer();
	},
	async fetchText(url) {
		return (await fetch(url)).text();
	},
	createContext() {
		const g = globalThis as unknown as {
			AudioContext?: AudioContextClass;
			webkitAudioContext?: AudioContextClass;
		};
		const Ctor = g.AudioContext ?? g.webkitAudioContext;
		return Ctor ? new Ctor() : null;
	},
	random: Math.random
};

const player = new KeySoundPlayer(webPlatform);

export function loadKeySoundManifest(): Promise<SoundManifest> {
	return player.loadManifest();
}

export function selectKeySoundSet(id: string | null | undefined): Promise<void> {
	return player.selectSet(id);
}

export function playKeySound(category?: string): void {
	player.play(category);
}

export function setKeySoundVolume(value: unknown): void {
	player.setVolume(value);
}
