import { describe, expect, it } from 'vitest';
import { coverToObjectUrl, customSchemeUrl, hostFormFor, imageSrcFor } from './urls';

describe('custom-scheme addresses', () => {
	it.each([
		['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', false],
		['Mozilla/5.0 (windows NT 10.0)', true],
		['Mozilla/5.0 (Linux; ANDROID 14)', true],
		[undefined, false]
	])('host form for %s is %s', (ua, flag) => {
		expect(hostFormFor(ua)).toBe(flag);
	});

	it('builds both forms', () => {
		expect(customSchemeUrl('tlw', '/preview/page/0.svg', false)).toBe(
			'tlw://localhost/preview/page/0.svg'
		);
		expect(customSchemeUrl('tlw-image', '/v1/3', true)).toBe('http://tlw-image.localhost/v1/3');
	});

	it('addresses stored images, id 0 included', () => {
		expect(imageSrcFor(0)).toBe('tlw-image://localhost/v1/0');
		expect(imageSrcFor(42)).toBe('tlw-image://localhost/v1/42');
		expect(imageSrcFor(null)).toBeNull();
		expect(imageSrcFor(undefined)).toBeNull();
	});
});

describe('coverToObjectUrl', () => {
	it('gives null without bytes', () => {
		expect(coverToObjectUrl(null)).toBeNull();
		expect(coverToObjectUrl({ data: [], mime_type: 'image/png' })).toBeNull();
		expect(coverToObjectUrl({ mime_type: 'image/png' })).toBeNull();
	});

	it('makes a blob of the given type, image/jpeg when none is given', async () => {
		const blobs: Blob[] = [];
		URL.createObjectURL = (b: Blob) => {
			blobs.push(b);
			return `blob:${blobs.length}`;
		};
		expect(coverToObjectUrl({ data: [1, 2, 3], mime_type: '' })).toBe('blob:1');
		expect(coverToObjectUrl({ data: [4], mime_type: 'image/png' })).toBe('blob:2');
		expect(blobs.map((b) => b.type)).toEqual(['image/jpeg', 'image/png']);
		const bytes = await new Promise<ArrayBuffer>((resolve) => {
			const reader = new FileReader();
			reader.onload = () => resolve(reader.result as ArrayBuffer);
			reader.readAsArrayBuffer(blobs[0]);
		});
		expect([...new Uint8Array(bytes)]).toEqual([1, 2, 3]);
	});
});
