import { afterEach, describe, expect, it } from 'vitest';
import { render } from '@testing-library/svelte';
import ChaptersSidebar from './ChaptersSidebar.svelte';
import type { Chapter } from '$lib/api';
import { fakeBridge } from '../../../test/fake-bridge';

const chapter = (id: number, title: string, version_count: number) =>
	({ id, title, subtitle: '', has_branch: false, version_count }) as unknown as Chapter;

describe('the versions badge of a chapter row', () => {
	afterEach(() => fakeBridge.reset());

	it('counts versions only for a chapter that has some, under "Chapter versions"', async () => {
		const view = render(ChaptersSidebar, {
			chapters: [chapter(1, 'Plain', 0), chapter(2, 'Reworked', 2)],
			activeId: null,
			filename: 'novel.tlw',
			onselect: () => {},
			onadd: () => {},
			onreorder: () => {},
			oncreateversion: async () => {},
			onpromoteversion: async () => {}
		});
		await Promise.resolve();
		const badge = (title: string) => view.getByRole('button', { name: `Versions of ${title}` });
		expect(badge('Plain').getAttribute('title')).toBe('Chapter versions');
		expect(badge('Plain').querySelector('.version-count')).toBeNull();
		expect(badge('Reworked').querySelector('.version-count')?.textContent).toBe('3');
	});
});
