import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { CHAPTER_HEADINGS_DEFAULTS, SLOT_NAMES } from './catalogue';
import { CategoryWriter, headerFooterObject, typographyObject, workingObject } from './working';

describe('working object', () => {
	it.each([
		['"{}" gives every default', '{}', {}],
		['text that is not JSON gives the defaults', '{nope', {}],
		['a JSON array gives the defaults', '[1]', {}],
		['stored keys win', '{"title_size_pt":24}', { title_size_pt: 24 }],
		['unknown keys stay', '{"planted":"kept","sink_em":2}', { planted: 'kept', sink_em: 2 }],
		[
			'a number too large to read takes its default, alone',
			'{"sink_em":1e999,"title_size_pt":-1e400,"number_enabled":true}',
			{ number_enabled: true }
		]
	])('%s', (_name, text, overlay) => {
		expect(workingObject(CHAPTER_HEADINGS_DEFAULTS, text)).toEqual({
			...CHAPTER_HEADINGS_DEFAULTS,
			...overlay
		});
	});

	it('is a copy the editor may change without touching the defaults', () => {
		const o = workingObject({ nested: { a: 1 } }, '{}');
		(o.nested as Record<string, number>).a = 2;
		expect(workingObject({ nested: { a: 1 } }, '{}')).toEqual({ nested: { a: 1 } });
	});

	it('keeps only the twelve slots of the header and footer, each over its default', () => {
		const o = headerFooterObject(
			JSON.stringify({
				planted: 1,
				header_separator: true,
				slots: { recto_header_right: { content: 'page_number', extra: 'x' }, odd_slot: {} }
			}).replace('"extra"', '"size_pt":1e999,"extra"')
		);
		const slots = o.slots as Record<string, Record<string, unknown>>;
		expect(Object.keys(slots)).toEqual(SLOT_NAMES);
		expect(slots.recto_header_right).toEqual({
			content: 'page_number',
			custom: '',
			font: '',
			size_pt: 9,
			style: 'normal',
			extra: 'x'
		});
		expect(slots.verso_footer_left.content).toBe('none');
		expect(o.planted).toBe(1);
		expect(o.header_separator).toBe(true);
		expect(o.suppress_on_chapter_start).toBe(true);
	});

	it.each([
		[
			'stored values first',
			'{"font":"Gentium","size_pt":12,"line_spacing":1.5,"x":1}',
			'Gentium',
			12,
			1.5
		],
		['then the columns', '{}', 'Column Serif', 10, 1.25],
		['columns for keys of another type', '{"font":3,"size_pt":"12"}', 'Column Serif', 10, 1.25],
		['constants for text that is not JSON', 'oops', 'Liberation Serif', 11, 1.4]
	])('typography takes %s, with exactly three keys', (_name, text, font, size, spacing) => {
		const o = typographyObject({
			typography_json: text,
			font_body: 'Column Serif',
			font_size_pt: 10,
			line_spacing: 1.25
		});
		expect(o).toEqual({ font, size_pt: size, line_spacing: spacing });
	});

	it('typography falls back to the constants when the columns are empty', () => {
		expect(typographyObject({ typography_json: '{}', font_body: '', font_size_pt: 0 })).toEqual({
			font: 'Liberation Serif',
			size_pt: 11,
			line_spacing: 1.4
		});
	});
});

describe('category writer', () => {
	beforeEach(() => vi.useFakeTimers());
	afterEach(() => vi.useRealTimers());

	type Write = (id: number, column: string, json: string) => Promise<unknown>;

	function writer(write: Mock<Write> = vi.fn<Write>(async () => null)) {
		const written = vi.fn();
		const failed = vi.fn();
		const w = new CategoryWriter({
			profileId: 7,
			column: 'chapter_headings_json',
			delayMs: 250,
			write,
			onWritten: written,
			onFailed: failed
		});
		return { w, write, written, failed };
	}

	it('writes three changes within the delay once, holding all three', async () => {
		const { w, write, written } = writer();
		const o = workingObject(CHAPTER_HEADINGS_DEFAULTS, '{"planted":true}');
		o.title_size_pt = 24;
		w.schedule({ ...o });
		await vi.advanceTimersByTimeAsync(100);
		o.title_align = 'left';
		w.schedule({ ...o });
		await vi.advanceTimersByTimeAsync(249);
		o.number_enabled = true;
		w.schedule({ ...o });
		await vi.advanceTimersByTimeAsync(249);
		expect(write).not.toHaveBeenCalled();
		await vi.advanceTimersByTimeAsync(1);
		expect(write).toHaveBeenCalledTimes(1);
		const [id, column, json] = write.mock.calls[0];
		expect([id, column]).toEqual([7, 'chapter_headings_json']);
		expect(JSON.parse(json)).toEqual({
			...CHAPTER_HEADINGS_DEFAULTS,
			planted: true,
			title_size_pt: 24,
			title_align: 'left',
			number_enabled: true
		});
		expect(written).toHaveBeenCalledTimes(1);
	});

	it('reports a failed write, keeps quiet to the page, and writes the whole object next time', async () => {
		const write = vi
			.fn<Write>()
			.mockRejectedValueOnce(new Error('database is locked'))
			.mockResolvedValue(null);
		const { w, written, failed } = writer(write);
		w.schedule({ a: 1 });
		await vi.advanceTimersByTimeAsync(250);
		expect(failed).toHaveBeenCalledWith(new Error('database is locked'));
		expect(written).not.toHaveBeenCalled();
		w.schedule({ a: 1, b: 2 });
		await vi.advanceTimersByTimeAsync(250);
		expect(write.mock.calls.map((c) => c[2])).toEqual(['{"a":1}', '{"a":1,"b":2}']);
		expect(written).toHaveBeenCalledTimes(1);
	});

	it('writes at once when asked, dropping the timed write, and flushes what waits', async () => {
		const { w, write } = writer();
		w.schedule({ a: 1 });
		await w.writeNow({ a: 2 });
		await vi.advanceTimersByTimeAsync(1000);
		expect(write.mock.calls.map((c) => c[2])).toEqual(['{"a":2}']);
		w.schedule({ a: 3 });
		await w.flush();
		await w.flush();
		expect(write).toHaveBeenCalledTimes(2);
	});
});
