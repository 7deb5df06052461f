import { describe, expect, it } from 'vitest';
import { KeySoundPlayer, clampVolume, type AudioPlatform, type SoundManifest } from './key-sounds';

const MANIFEST: SoundManifest = {
	sets: [
		{
			id: 'bops',
			label: 'Bops',
			files: ['return1.wav', 'space1.wav', 'space2.wav', 'stroke1.wav'],
			categories: {
				return: ['return1.wav'],
				space: ['space1.wav', 'space2.wav'],
				stroke: ['stroke1.wav', 'ghost.wav']
			}
		},
		{
			id: 'clicky-clacky',
			label: 'Clicky Clacky',
			files: ['space1.wav', 'stroke1.wav'],
			categories: { space: ['space1.wav'] }
		},
		{ id: 'empty', label: 'Empty', files: [] }
	]
};

/** Lets every queued promise callback run. */
function settle() {
	return new Promise((resolve) => setTimeout(resolve, 0));
}

/** A fake audio platform: files resolve when released, buffers are named after their address. */
function fakePlatform(options: { manifest?: string; broken?: string[]; random?: number } = {}) {
	const pending: { url: string; release: () => void }[] = [];
	const played: string[] = [];
	const gain = { gain: { value: -1 }, connect() {} };
	let contexts = 0;
	let resumed = 0;
	const context = {
		state: 'suspended',
		destination: {},
		createGain: () => gain,
		decodeAudioData: async (bytes: ArrayBuffer) => {
			const url = new TextDecoder().decode(bytes);
			if (options.broken?.some((b) => url.endsWith(b))) {
				throw new Error('decode failed');
			}
			return { url } as unknown as AudioBuffer;
		},
		createBufferSource() {
			const source = {
				buffer: null as unknown as { url: string },
				connect(to: unknown) {
					expect(to).toBe(gain);
				},
				start() {
					played.push(source.buffer.url.replace('/sounds/key-sounds/', ''));
				}
			};
			return source;
		},
		resume: async () => {
			resumed++;
		}
	};
	const platform: AudioPlatform = {
		fetchText: async () => options.manifest ?? JSON.stringify(MANIFEST),
		fetchBytes: (url) =>
			new Promise((resolve) => {
				pending.push({
					url,
					release: () => resolve(new TextEncoder().encode(url).buffer as ArrayBuffer)
				});
			}),
		createContext: () => {
			contexts++;
			return context as unknown as AudioContext;
		},
		random: () => options.random ?? 0
	};
	return {
		platform,
		played,
		gain,
		pending,
		counts: () => ({ contexts, resumed }),
		/** Releases the files whose address contains `part`, then lets the decodes settle. */
		async release(part = '') {
			await settle();
			for (const p of pending.filter((p) => p.url.includes(part))) {
				p.release();
			}
			await settle();
		}
	};
}

describe('volume', () => {
	it.each([
		[0.3, 0.3],
		['0.3', 0.3],
		[1.7, 1],
		[-2, 0],
		['loud', 0.5],
		[Infinity, 0.5],
		[undefined, 0.5],
		[null, 0.5]
	])('%s gives %s', (value, volume) => {
		expect(clampVolume(value)).toBe(volume);
	});

	it('is kept before the context exists and becomes the gain it starts with', async () => {
		const f = fakePlatform();
		const player = new KeySoundPlayer(f.platform);
		player.setVolume(0.25);
		const loading = player.selectSet('bops');
		expect(f.gain.gain.value).toBe(0.25);
		player.setVolume('2');
		expect(f.gain.gain.value).toBe(1);
		await f.release();
		await loading;
	});
});

describe('sets', () => {
	it('plays a sound of the category, the pool when the category has none, and resumes a suspended context', async () => {
		const f = fakePlatform();
		const player = new KeySoundPlayer(f.platform);
		const loading = player.selectSet('bops');
		player.play('stroke');
		expect(f.played).toEqual([]);
		await f.release();
		await loading;
		player.play('return');
		player.play('stroke');
		player.play('space');
		player.play('unknown');
		player.play();
		expect(f.played).toEqual([
			'bops/return1.wav',
			'bops/stroke1.wav',
			'bops/space1.wav',
			'bops/return1.wav',
			'bops/return1.wav'
		]);
		expect(f.counts()).toEqual({ contexts: 1, resumed: 5 });
	});

	it('picks floor(r * count) among the candidates', async () => {
		const f = fakePlatform({ random: 0.99 });
		const player = new KeySoundPlayer(f.platform);
		const loading = player.selectSet('bops');
		await f.release();
		await loading;
		player.play('space');
		player.play();
		expect(f.played).toEqual(['bops/space2.wav', 'bops/stroke1.wav']);
	});

	it('installs only the latest selection, whichever load finishes first', async () => {
		const f = fakePlatform();
		const player = new KeySoundPlayer(f.platform);
		const first = player.selectSet('bops');
		const second = player.selectSet('clicky-clacky');
		await f.release('clicky-clacky');
		await second;
		await f.release('bops');
		await first;
		player.play('return');
		expect(f.played).toEqual(['clicky-clacky/space1.wav']);
	});

	it('stays silent when "off" is chosen while a set loads', async () => {
		const f = fakePlatform();
		const player = new KeySoundPlayer(f.platform);
		const loading = player.selectSet('bops');
		await player.selectSet('');
		await f.release();
		await loading;
		player.play('stroke');
		expect(f.played).toEqual([]);
	});

	it('drops files that fail, falling back to the pool for a category left empty', async () => {
		const f = fakePlatform({ broken: ['return1.wav'] });
		const player = new KeySoundPlayer(f.platform);
		const loading = player.selectSet('bops');
		await f.release();
		await loading;
		player.play('return');
		expect(f.played).toEqual(['bops/space1.wav']);
	});

	it.each([['unknown-set'], ['empty']])('is silent for %s', async (id) => {
		const f = fakePlatform();
		const player = new KeySoundPlayer(f.platform);
		await player.selectSet(id);
		player.play();
		expect(f.played).toEqual([]);
	});
});

describe('manifest', () => {
	it.each([['not json'], ['{"sets": 3}'], ['null']])(
		'reads %s as a manifest without sets, once',
		async (text) => {
			const f = fakePlatform({ manifest: text });
			let reads = 0;
			const fetchText = f.platform.fetchText;
			f.platform.fetchText = (url) => {
				reads++;
				return fetchText(url);
			};
			const player = new KeySoundPlayer(f.platform);
			await expect(player.loadManifest()).resolves.toEqual({ sets: [] });
			await player.loadManifest();
			expect(reads).toBe(1);
		}
	);
});
