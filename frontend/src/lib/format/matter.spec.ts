import { describe, expect, it } from 'vitest';
import {
	keepKnown,
	mapContent,
	parseMapSettings,
	parseTocSettings,
	pastedParagraphs,
	profileBodyFont,
	readLength,
	resolutionCheck,
	richDocFromContent,
	sideMark,
	splitByPosition,
	storedImageId,
	surfaceOf,
	tocContent,
	TOC_DEFAULTS,
	MAP_DEFAULTS
} from './matter';

const p = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const empty = { type: 'paragraph' };

describe('rich-text page content', () => {
	const doc = { type: 'doc', content: [p('Stored')] };
	it.each([
		['empty', '', [empty]],
		[
			'plain text at blank lines, pieces trimmed',
			'First line\nstill first\n\n  Second  ',
			[p('First line\nstill first'), p('Second')]
		],
		['an empty piece between two blank lines', 'A\n\n\n\nB', [p('A'), empty, p('B')]],
		['JSON of the editor', JSON.stringify(doc), doc.content],
		['JSON not at the very start', ` ${JSON.stringify(doc)}`, [p(JSON.stringify(doc))]],
		['unparsable', '{"type": "doc", ', [p('{"type": "doc",')]],
		['JSON that is no object', '{', [p('{')]]
	])('%s', (_name, content, paragraphs) => {
		expect(richDocFromContent(content).content).toEqual(paragraphs);
	});

	it('drops nodes and marks the editor does not know, keeping their known neighbours', () => {
		const stored = {
			type: 'doc',
			content: [
				{ type: 'heading', content: [{ type: 'text', text: 'gone' }] },
				{
					type: 'paragraph',
					attrs: { textAlign: 'center' },
					content: [
						{ type: 'text', text: 'kept', marks: [{ type: 'bold' }, { type: 'spy' }] },
						{ type: 'script', text: 'alert(1)' },
						{ type: 'text', text: '' }
					]
				}
			]
		};
		const kept = keepKnown(stored, new Set(['doc', 'paragraph', 'text']), new Set(['bold']));
		expect(kept).toEqual({
			type: 'doc',
			content: [
				{
					type: 'paragraph',
					attrs: { textAlign: 'center' },
					content: [{ type: 'text', text: 'kept', marks: [{ type: 'bold' }] }]
				}
			]
		});
	});

	it('pastes one paragraph per line, empty lines as empty paragraphs', () => {
		expect(pastedParagraphs('One\r\n\nTwo')).toEqual([p('One'), empty, p('Two')]);
	});
});

describe('table of contents and image page settings', () => {
	it.each([
		['empty', ''],
		['not starting with "{"', 'Contents please'],
		['unparsable', '{'],
		[
			'null keys',
			'{"toc_title":null,"leader_style":null,"title_font":null,"item_spacing_em":null,"vertical_align":null}'
		],
		[
			'keys of the wrong type or value',
			'{"toc_title":3,"leader_style":"stars","item_spacing_em":"1","vertical_align":"bottom"}'
		]
	])('a contents page with %s content takes the defaults', (_name, content) => {
		expect(parseTocSettings(content)).toEqual(TOC_DEFAULTS);
	});

	it('keeps the stored keys and falls back for each missing one alone', () => {
		expect(parseTocSettings('{"leader_style":"none","item_spacing_em":1.4}')).toEqual({
			...TOC_DEFAULTS,
			leader_style: 'none',
			item_spacing_em: 1.4
		});
	});

	it('stores a blank title as "Contents" and a title trimmed', () => {
		expect(JSON.parse(tocContent({ ...TOC_DEFAULTS, toc_title: '   ' })).toc_title).toBe(
			'Contents'
		);
		expect(JSON.parse(tocContent({ ...TOC_DEFAULTS, toc_title: ' Inside ' })).toc_title).toBe(
			'Inside'
		);
	});

	it.each([
		['empty', '', MAP_DEFAULTS],
		[
			'null keys',
			'{"spread":null,"image_id":null,"sizing":null,"gutter_overlap_in":null}',
			MAP_DEFAULTS
		],
		['a float id', '{"image_id":2.5}', MAP_DEFAULTS],
		[
			'stored keys',
			'{"spread":true,"image_id":7,"sizing":"fit-height","gutter_overlap_in":0.375}',
			{ spread: true, image_id: 7, sizing: 'fit-height', gutter_overlap_in: 0.375 }
		]
	])('an image page with %s content', (_name, content, settings) => {
		expect(parseMapSettings(content)).toEqual(settings);
	});

	it('writes the gutter overlap only for a spread', () => {
		const spread = {
			spread: true,
			image_id: 3,
			sizing: 'fit-width' as const,
			gutter_overlap_in: 0.4
		};
		expect(JSON.parse(mapContent(spread)).gutter_overlap_in).toBe(0.4);
		expect(JSON.parse(mapContent({ ...spread, spread: false }))).toEqual({
			spread: false,
			image_id: 3,
			sizing: 'fit-width',
			gutter_overlap_in: 0
		});
	});

	it.each([
		[{ typography_json: '{"font":"EB Garamond"}', font_body: 'Inter' }, 'EB Garamond'],
		[{ typography_json: '{}', font_body: 'Inter' }, 'Inter'],
		[{ typography_json: 'not json', font_body: '' }, 'Liberation Serif']
	])('the contents title falls back to the body font %#', (profile, font) => {
		expect(profileBodyFont(profile)).toBe(font);
	});
});

describe('page placement', () => {
	const placed = { 'tlw-fp-4': 2, 'tlw-fp-5': 3, 'tlw-ch-1': 4 };
	it.each([
		['an even index on a print profile', 4, false, false, '(Right)'],
		['an odd index', 5, false, false, '(Left)'],
		['an e-book profile', 4, true, false, null],
		['a page the profile excludes', 5, false, true, null],
		['a page the compile did not place', 6, false, false, null]
	])('%s', (_name, id, isEbook, excluded, text) => {
		expect(sideMark(id, placed, isEbook, excluded)?.text ?? null).toBe(text);
	});

	it('splits front from back pages, each by sort order', () => {
		const pages = [
			{ id: 1, position: 'back', sort_order: 1 },
			{ id: 2, position: 'front', sort_order: 2 },
			{ id: 3, position: 'back', sort_order: 0 },
			{ id: 4, position: 'front', sort_order: 0 }
		];
		const { front, back } = splitByPosition(pages);
		expect(front.map((x) => x.id)).toEqual([4, 2]);
		expect(back.map((x) => x.id)).toEqual([3, 1]);
	});
});

describe('the rich-text page surface', () => {
	it('takes the profile’s trim, margins and body size, keeping a margin of 0', () => {
		expect(
			surfaceOf({
				trim_width_in: 5,
				trim_height_in: 8,
				margin_top_in: 0,
				margin_outside_in: 0.5,
				font_size_pt: 12
			})
		).toEqual({
			widthIn: 5,
			heightIn: 8,
			marginTopIn: 0,
			marginBottomIn: 0.875,
			marginInsideIn: 0.875,
			marginOutsideIn: 0.5,
			fontSizePt: 12,
			lineSpacing: 1.4
		});
		expect(surfaceOf(null)).toMatchObject({
			widthIn: 6,
			heightIn: 9,
			marginOutsideIn: 0.625,
			fontSizePt: 11
		});
	});
});

describe('image pages', () => {
	it.each([
		[1800, 2700, false, true, '1800 x 2700px — good for print at this size'],
		[
			1800,
			2700,
			true,
			false,
			'Image is 1800 x 2700px (150 DPI). For print quality at this trim size, 3600 x 2700px (300 DPI) is recommended.'
		],
		[
			1800,
			1350,
			false,
			false,
			'Image is 1800 x 1350px (150 DPI). For print quality at this trim size, 1800 x 2700px (300 DPI) is recommended.'
		]
	])('%i x %i on 6 x 9, spread %s', (w, h, spread, good, text) => {
		expect(resolutionCheck(w, h, 6, 9, spread)).toEqual({ good, text });
	});

	it.each([
		['tlw-image://localhost/v1/42', 42],
		['http://tlw-image.localhost/v1/42', 42],
		['tlw-image://localhost/42', 42],
		['tlw-image://localhost/v1/42/x', null],
		['https://example.com/v1/42', null],
		['tlw-image://evil.example/v1/42', null],
		[null, null]
	])('reads the stored image id of %s', (src, id) => {
		expect(storedImageId(src)).toBe(id);
	});

	it.each([
		['0.25', 'in', 0.25],
		['6.35', 'mm', 0.25],
		['3', 'in', 1],
		['-1', 'in', null],
		['abc', 'mm', null],
		['', 'in', null]
	] as const)('reads the gutter overlap %s %s', (text, unit, inches) => {
		const value = readLength(text, unit, 1);
		if (inches === null) {
			expect(value).toBeNull();
		} else {
			expect(value).toBeCloseTo(inches, 6);
		}
	});
});
