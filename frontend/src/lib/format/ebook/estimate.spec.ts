import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../../test/fake-bridge';
import { clearChapterCache } from './chapter';
import {
	estimateImageBytes,
	estimateSize,
	formatByteSize,
	readStoredImage,
	referencedImageIds
} from './estimate';

beforeEach(() => {
	fakeBridge.reset();
	clearChapterCache();
});

describe('the size estimate', () => {
	it('estimates one image by level', () => {
		const photo = { bytes: 2_400_000, width: 4000, height: 3000 };
		expect(estimateImageBytes(photo, 'balanced')).toBe(600_000);
		expect(estimateImageBytes(photo, 'none')).toBe(2_400_000);
		expect(estimateImageBytes(photo, 'unknown')).toBe(2_400_000);
		// Undecodable: the fallback factor, rounded up.
		expect(estimateImageBytes({ bytes: 1001, width: 0, height: 0 }, 'compact')).toBe(251);
		// A small, already light image keeps its own bytes per pixel.
		expect(estimateImageBytes({ bytes: 1000, width: 100, height: 100 }, 'minor')).toBe(1000);
	});

	it('finds each stored image once, in every address form the export rewrites', () => {
		const html =
			'<p><img src="tlw-image://localhost/v1/3"></p><img alt="" src="tlw-image://4">' +
			'<img src="http://tlw-image.localhost/v2/5"><img src="https://tlw-image.localhost/6">' +
			'<img src="tlw-image://localhost/v1/3"><img data-src="tlw-image://localhost/9"><img src="blob:x">';
		expect([...referencedImageIds(html)].sort()).toEqual([3, 4, 5, 6]);
	});

	it('adds text, images counted once, the cover, and the overhead; unreadable images are left out', async () => {
		const page = (id: number, imageId: number) => ({
			id,
			page_role: 'free-form',
			title: 'P',
			content: JSON.stringify({
				type: 'doc',
				content: [{ type: 'image', attrs: { imageId, alt: '', width: null } }]
			})
		});
		const read = async (id: number) => {
			if (id === 8) {
				throw new Error('image 8: 404');
			}
			return new Blob([new Uint8Array(2000)], { type: 'image/png' });
		};
		fakeBridge.handler = (cmd) => {
			if (cmd === 'get_book_cover') {
				throw 'broken cover';
			}
			return null;
		};
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const pages = [page(1, 7), page(2, 7), page(3, 8)];
		const measure = async () => ({ width: 100, height: 100 });
		const e = await estimateSize([], pages, 'none', measure, new Map(), read);
		expect(e.imageCount).toBe(2);
		expect(e.breakdown.images).toBe(2000);
		expect(e.rawImagesBytes).toBe(2000);
		expect([e.breakdown.cover, e.rawCoverBytes]).toEqual([0, 0]);
		expect(warn).toHaveBeenCalledWith(
			'[format] estimateExportSize: cover read failed',
			'broken cover'
		);
		expect(e.total).toBe(e.breakdown.text + 2000 + 2_800);
		expect(e.breakdown.text).toBeGreaterThan(0);

		fakeBridge.handler = () => null;
		const empty = await estimateSize([], [], 'compact', measure, new Map(), read);
		expect(empty.total).toBe(2_800);
		expect(empty.compressionLevel).toBe('compact');
	});

	it('reads each stored image once while its sizes are kept, and a new picture afresh', async () => {
		const page = (...ids: number[]) => ({
			id: 1,
			page_role: 'free-form',
			title: 'P',
			content: JSON.stringify({
				type: 'doc',
				content: ids.map((imageId) => ({ type: 'image', attrs: { imageId } }))
			})
		});
		fakeBridge.handler = () => null;
		const read: number[] = [];
		const reader = async (id: number) => {
			read.push(id);
			if (id === 9 && read.filter((r) => r === 9).length === 1) {
				throw new Error('busy');
			}
			return new Blob([new Uint8Array(1000 * id)], { type: 'image/jpeg' });
		};
		const measured: number[] = [];
		const measure = async (blob: Blob) => {
			measured.push(blob.size);
			return { width: 4000, height: 3000 };
		};
		const sizes = new Map();
		const first = await estimateSize([], [page(2, 3, 9)], 'balanced', measure, sizes, reader);
		// Another level and a replaced picture (a new id): only the new one and the one that
		// failed are read again, and the figures are those of a fresh reading.
		const second = await estimateSize([], [page(2, 4, 9)], 'compact', measure, sizes, reader);
		expect(read).toEqual([2, 3, 9, 4, 9]);
		expect(measured).toEqual([2000, 3000, 4000, 9000]);
		expect([first.imageCount, first.rawImagesBytes]).toEqual([3, 5000]);
		expect(second.rawImagesBytes).toBe(15_000);
		expect(second).toEqual(
			await estimateSize([], [page(2, 4, 9)], 'compact', measure, new Map(), reader)
		);
	});

	it('reads a stored image through the image scheme, and fails on a missing one', async () => {
		const asked: string[] = [];
		vi.stubGlobal('fetch', async (url: string) => {
			asked.push(url);
			return url.endsWith('/12')
				? new Response(new Uint8Array(3000), { headers: { 'Content-Type': 'image/jpeg' } })
				: new Response('Image not found', { status: 404 });
		});
		try {
			const blob = await readStoredImage(12);
			expect([blob?.size, blob?.type]).toEqual([3000, 'image/jpeg']);
			await expect(readStoredImage(13)).rejects.toThrow('404');
			expect(asked).toEqual(['tlw-image://localhost/v1/12', 'tlw-image://localhost/v1/13']);
		} finally {
			vi.unstubAllGlobals();
		}
	});

	it('writes sizes for people', () => {
		const cases: [number, string][] = [
			[0, '0 B'],
			[5, '5.0 B'],
			[1536, '1.5 KB'],
			[12_345, '12 KB'],
			[1_048_576, '1.0 MB'],
			[5 * 1024 ** 4, '5120 GB']
		];
		for (const [n, text] of cases) {
			expect(formatByteSize(n), String(n)).toBe(text);
		}
	});
});
