import { describe, expect, it } from 'vitest';
import { jumpTarget, sectionFiles } from './reader';
import { buildContent, type EbookChapterSource, type EbookPageRow } from './request';

describe('the jump field', () => {
	it('reads whole numbers clamped to the locations, anything else as no jump', () => {
		const cases: [string, number | null][] = [
			['7', 7],
			[' 12 ', 12],
			['0', 1],
			['-3', 1],
			['999', 40],
			['4.5', null],
			['abc', null],
			['', null]
		];
		for (const [text, target] of cases) {
			expect(jumpTarget(text, 40), JSON.stringify(text)).toBe(target);
		}
	});
});

describe('where the page list jumps to in the preview book', () => {
	const chapter = (id: number): EbookChapterSource => ({
		id,
		title: `Chapter ${id}`,
		subtitle: null,
		content: [],
		updated_at: 't',
		exclude_from_numbering: false,
		use_title_as_number: false,
		chapter_image_id: null
	});
	const page = (id: number, position: string): EbookPageRow => ({
		id,
		page_role: 'free-form',
		title: `Page ${id}`,
		content: '',
		position,
		ebook_metadata_tag: ''
	});
	// Page 1 and page 5 are left out of this profile (5), page 2 only out of another one.
	const source = {
		profile: { id: 5, chapter_headings_json: '', paragraph_json: '' },
		chapters: [chapter(30), chapter(10), chapter(20)],
		pages: [
			page(1, 'front'),
			page(2, 'front'),
			page(4, 'back'),
			page(3, 'front'),
			page(5, 'back'),
			page(6, 'back')
		],
		exclusions: [
			{ page_id: 1, profile_id: 5 },
			{ page_id: 5, profile_id: 5 },
			{ page_id: 2, profile_id: 9 }
		]
	};

	it('names each chapter and included page by its file, numbered per kind in list order', () => {
		expect(sectionFiles(source)).toEqual({
			'tlw-ch-30': 'chapter_00.xhtml',
			'tlw-ch-10': 'chapter_01.xhtml',
			'tlw-ch-20': 'chapter_02.xhtml',
			'tlw-fp-2': 'front_00.xhtml',
			'tlw-fp-3': 'front_01.xhtml',
			'tlw-fp-4': 'back_00.xhtml',
			'tlw-fp-6': 'back_01.xhtml'
		});
	});

	it('numbers the pages as the request sends them', () => {
		const files = sectionFiles(source);
		const content = buildContent(source);
		const sent = [
			...content.front_pages.map((p, i) => [p.title, `front_0${i}.xhtml`]),
			...content.back_pages.map((p, i) => [p.title, `back_0${i}.xhtml`]),
			...content.chapters.map((c, i) => [c.title, `chapter_0${i}.xhtml`])
		];
		const byTitle = (title: string) => {
			const m = /^(Page|Chapter) (\d+)$/.exec(title);
			return files[`${m?.[1] === 'Page' ? 'tlw-fp' : 'tlw-ch'}-${m?.[2]}`];
		};
		for (const [title, file] of sent) {
			expect(byTitle(title), title).toBe(file);
		}
		expect(sent).toHaveLength(Object.keys(files).length);
	});
});
