import type { Component } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render } from '@testing-library/svelte';
import BreaksEditor from '$lib/components/format/settings/BreaksEditor.svelte';
import ChapterHeadingsEditor from '$lib/components/format/settings/ChapterHeadingsEditor.svelte';
import HeaderFooterEditor from '$lib/components/format/settings/HeaderFooterEditor.svelte';
import HeadingsEditor from '$lib/components/format/settings/HeadingsEditor.svelte';
import ParagraphEditor from '$lib/components/format/settings/ParagraphEditor.svelte';
import PrintLayoutEditor from '$lib/components/format/settings/PrintLayoutEditor.svelte';
import TypographyEditor from '$lib/components/format/settings/TypographyEditor.svelte';
import { toastStore } from '$lib/stores/toasts.svelte';
import type { FormatProfile } from '$lib/stores/format.svelte';
import { fakeBridge } from '../../test/fake-bridge';
import { CHAPTER_HEADINGS_DEFAULTS } from './catalogue';
import { flushCategoryWrites } from './editor-state.svelte';

const profile = (fields: Partial<FormatProfile>): FormatProfile =>
	({
		id: 4,
		name: 'Trade',
		target_type: 'print',
		trim_width_in: 6,
		trim_height_in: 9,
		margin_top_in: 1,
		margin_bottom_in: 0.875,
		margin_outside_in: 0.625,
		margin_inside_in: 0.875,
		font_body: 'Gentium',
		font_size_pt: 11,
		line_spacing: 1.4,
		print_layout_json: '{}',
		paragraph_json: '{}',
		...fields
	}) as FormatProfile;

const writes = () => fakeBridge.calls.filter((c) => c.cmd === 'update_profile_category');

beforeEach(() => {
	fakeBridge.reset();
	vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('category editors', () => {
	it('write three quick changes once, as the whole object with the unknown key, then tell the page', async () => {
		const onchange = vi.fn();
		const r = render(ChapterHeadingsEditor, {
			profile: profile({ chapter_headings_json: '{"planted":"kept","sink_em":2}' }),
			onchange
		});
		await fireEvent.click(r.getByRole('switch', { name: 'Chapter Number' }));
		await vi.advanceTimersByTimeAsync(100);
		await fireEvent.click(r.getByLabelText('Rule above heading'));
		await vi.advanceTimersByTimeAsync(200);
		await fireEvent.click(r.getByRole('switch', { name: 'Chapter Subtitle' }));
		await vi.advanceTimersByTimeAsync(249);
		expect(writes()).toHaveLength(0);
		await vi.advanceTimersByTimeAsync(1);
		expect(writes()).toHaveLength(1);
		const { profileId, category, json } = writes()[0].args;
		expect([profileId, category]).toEqual([4, 'chapter_headings_json']);
		expect(JSON.parse(json as string)).toEqual({
			...CHAPTER_HEADINGS_DEFAULTS,
			planted: 'kept',
			sink_em: 2,
			number_enabled: true,
			rule_above: true,
			subtitle_enabled: false
		});
		expect(onchange).toHaveBeenCalledTimes(1);
	});

	it('show a failed write in an error toast, keep the change, and write it again with the next', async () => {
		fakeBridge.handler = (cmd) => {
			if (cmd === 'update_profile_category' && writes().length === 1) {
				throw 'database is locked';
			}
			return null;
		};
		const onchange = vi.fn();
		const r = render(ParagraphEditor, {
			profile: profile({}),
			onchange,
			report: null,
			compiling: false,
			onpage: () => {}
		});
		await fireEvent.click(r.getByRole('switch', { name: 'Drop Caps' }));
		await vi.advanceTimersByTimeAsync(250);
		expect(toastStore.toasts.at(-1)).toMatchObject({
			type: 'error',
			message: 'Could not save the format settings: database is locked'
		});
		expect(onchange).not.toHaveBeenCalled();
		await fireEvent.click(r.getByRole('switch', { name: /^Fix widows/ }));
		await vi.advanceTimersByTimeAsync(250);
		const last = JSON.parse(writes()[1].args.json as string);
		expect([last.drop_cap_enabled, last.fix_widows]).toEqual([true, false]);
		expect(onchange).toHaveBeenCalledTimes(1);
	});

	it('send a waiting write at once when asked, as before a paste, and when the editor goes', async () => {
		const r = render(ChapterHeadingsEditor, { profile: profile({}), onchange: () => {} });
		await fireEvent.click(r.getByLabelText('Rule below heading'));
		await flushCategoryWrites();
		expect(writes()).toHaveLength(1);
		await fireEvent.click(r.getByLabelText('Rule above heading'));
		r.unmount();
		await vi.advanceTimersByTimeAsync(0);
		expect(writes()).toHaveLength(2);
		expect(JSON.parse(writes()[1].args.json as string).rule_above).toBe(true);
		await vi.advanceTimersByTimeAsync(1000);
		expect(writes()).toHaveLength(2);
	});

	it.each([
		['print', true],
		['ebook', false]
	])('offer the print-only paragraph controls to %s profiles: %s', (target, offered) => {
		const r = render(ParagraphEditor, {
			profile: profile({ target_type: target }),
			onchange: () => {},
			report: null,
			compiling: false,
			onpage: () => {}
		});
		expect(r.queryByRole('switch', { name: /^Fix widows/ }) !== null).toBe(offered);
		expect(r.queryByText('Hyphenation aggressiveness') !== null).toBe(offered);
		expect(r.queryByText('Subsequent Paragraphs')).not.toBeNull();
	});

	// Every control takes its words from the catalogue; a key it names wrongly would leave the editor
	// blank. Each editor is opened as far as it goes, and a few of its words are looked for.
	it.each([
		[
			ChapterHeadingsEditor,
			{
				chapter_headings_json: JSON.stringify({
					number_enabled: true,
					image_enabled: true,
					image_individual: false,
					rule_below: true
				})
			},
			['Chapter 1', 'How far down the page before the heading starts', 'Thickness', 'Width — 50%']
		],
		[
			ParagraphEditor,
			{ paragraph_json: JSON.stringify({ drop_cap_enabled: true, small_caps_enabled: true }) },
			[
				'Drop cap height (lines)',
				'3 lines',
				'First 8 words',
				'Low: fewer hyphens, more uneven spacing'
			]
		],
		[HeadingsEditor, {}, ['Minor divisions', 'Space below', 'Letter spacing — 0em']],
		[
			BreaksEditor,
			{ breaks_json: JSON.stringify({ style: 'image' }) },
			['Image', 'Width 25% of text width', 'Above']
		],
		[
			PrintLayoutEditor,
			{ print_layout_json: JSON.stringify({ bleed_enabled: true }) },
			['Outside', 'Bleed amount', 'Break words at line ends to avoid large gaps']
		],
		[TypographyEditor, {}, ['Body font', 'Double', '13 pt']],
		[
			HeaderFooterEditor,
			{},
			[
				'No header on custom pages (title, copyright, dedication, etc.)',
				'Right',
				'Push header/footer content inward from the page edges'
			]
		]
	])('show their controls in the catalogue words: %#', (editor, fields, words) => {
		// Each editor takes its own few of these props.
		const r = render(editor as unknown as Component<Record<string, unknown>>, {
			profile: profile(fields),
			onchange: () => {},
			unit: 'in',
			report: null,
			compiling: false,
			onpage: () => {}
		});
		for (const w of words) {
			expect(r.getAllByText(w).length, w).toBeGreaterThan(0);
		}
	});

	it.each([
		[{ line_spacing: 1.4 }, '1.4'],
		[{ line_spacing: 2 }, 'Double'],
		[{ line_spacing: 1.25 }, '1.25'],
		[{}, '1.4']
	])('show a stored line spacing of %j as %j, listed or not', (typography, shown) => {
		const r = render(TypographyEditor, {
			profile: profile({ typography_json: JSON.stringify(typography) }),
			onchange: () => {}
		});
		const select = r.getByLabelText('Line spacing') as HTMLSelectElement;
		expect(select.selectedOptions[0]?.textContent).toBe(shown);
	});
});
