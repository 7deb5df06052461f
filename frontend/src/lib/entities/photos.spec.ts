import { describe, expect, it } from 'vitest';
import { addPhotoFiles } from './photos';

describe('addPhotoFiles', () => {
	it('adds the files one after another; a failing file is reported and the rest go on', async () => {
		const log: string[] = [];
		const files = ['a.png', 'broken.png', 'c.png'].map((n) => new File(['x'], n));
		const added = await addPhotoFiles(7, files, {
			upload: async (f) => {
				log.push(`upload ${f.name}`);
				if (f.name === 'broken.png') {
					throw 'Unsupported image format';
				}
				return f.name === 'a.png' ? 1 : 3;
			},
			addPhoto: async (entity, image) => log.push(`add ${entity}/${image}`),
			report: (m) => log.push(m)
		});
		expect(added).toBe(2);
		expect(log).toEqual([
			'upload a.png',
			'add 7/1',
			'upload broken.png',
			"Couldn't add broken.png: Unsupported image format",
			'upload c.png',
			'add 7/3'
		]);
	});
});
