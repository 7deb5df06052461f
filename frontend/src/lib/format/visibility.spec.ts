import { describe, expect, it } from 'vitest';
import { CHAPTER_HEADINGS_DEFAULTS } from './catalogue';
import { imagePositions, shown, slotFields } from './visibility';

describe('control visibility', () => {
	// column, key, working object, print profile, shown
	it.each([
		['chapter_headings_json', 'sink_em', {}, true, true],
		['chapter_headings_json', 'sink_em', {}, false, false],
		['chapter_headings_json', 'start_on', {}, false, false],
		[
			'chapter_headings_json',
			'space_number_title_em',
			{ number_enabled: true, title_enabled: true },
			true,
			true
		],
		[
			'chapter_headings_json',
			'space_number_title_em',
			{ number_enabled: false, title_enabled: true },
			true,
			false
		],
		[
			'chapter_headings_json',
			'space_title_subtitle_em',
			{ title_enabled: true, subtitle_enabled: false },
			true,
			false
		],
		['chapter_headings_json', 'rule_thickness_pt', { rule_below: true }, true, true],
		[
			'chapter_headings_json',
			'rule_thickness_pt',
			{ rule_above: false, rule_below: false },
			true,
			false
		],
		['chapter_headings_json', 'image_default_id', { image_individual: false }, true, true],
		['chapter_headings_json', 'image_default_id', { image_individual: true }, true, false],
		['chapter_headings_json', 'image_light_text', { image_position: 'cover_heading' }, true, true],
		['chapter_headings_json', 'image_light_text', { image_position: 'below_heading' }, true, false],
		['chapter_headings_json', 'space_after_heading_em', {}, false, true],
		['paragraph_json', 'drop_cap_continue', {}, false, false],
		['paragraph_json', 'drop_cap_ignore_indent', { drop_cap_continue: true }, true, true],
		['paragraph_json', 'drop_cap_ignore_indent', { drop_cap_continue: true }, false, false],
		['paragraph_json', 'drop_cap_ignore_indent', { drop_cap_continue: false }, true, false],
		['paragraph_json', 'apply_when', { small_caps_enabled: true }, false, true],
		[
			'paragraph_json',
			'apply_when',
			{ drop_cap_enabled: false, small_caps_enabled: false },
			true,
			false
		],
		['paragraph_json', 'indent_em', { paragraph_style: 'both' }, true, true],
		['paragraph_json', 'indent_em', { paragraph_style: 'spaced' }, true, false],
		['paragraph_json', 'spacing_em', { paragraph_style: 'indented' }, true, false],
		['paragraph_json', 'spacing_em', { paragraph_style: 'spaced' }, true, true],
		['paragraph_json', 'widow_max_lines', { fix_widows: true }, true, true],
		['paragraph_json', 'widow_max_lines', { fix_widows: false }, true, false],
		['paragraph_json', 'widow_max_lines', { fix_widows: true }, false, false],
		['paragraph_json', 'hyphen_aggressiveness', {}, false, false],
		['paragraph_json', 'last_line_min_chars', {}, true, true],
		['headings_json', 'keep_with_next', {}, false, false],
		['headings_json', 'keep_with_next', {}, true, true],
		['breaks_json', 'custom_text', { style: 'custom' }, true, true],
		['breaks_json', 'custom_text', { style: 'dinkus' }, true, false],
		['breaks_json', 'image_id', { style: 'image' }, false, true],
		['breaks_json', 'image_width_pct', { style: 'rule' }, true, false],
		['breaks_json', 'keep_with_content', {}, false, false],
		['print_layout_json', 'bleed_in', { bleed_enabled: true }, true, true],
		['print_layout_json', 'bleed_in', { bleed_enabled: false }, true, false]
	])('%s %s with %j (print %s): %s', (column, key, o, print, expected) => {
		expect(shown(column, key, o, print)).toBe(expected);
	});

	it.each([
		[
			{ number_enabled: false },
			['between_title_subtitle', 'below_heading', 'cover_heading', 'dedicated_page']
		],
		[
			{ number_enabled: true, subtitle_enabled: false },
			['above_number', 'between_number_title', 'below_heading', 'cover_heading', 'dedicated_page']
		],
		[
			{ title_enabled: false, number_enabled: true },
			['above_number', 'below_heading', 'cover_heading', 'dedicated_page']
		]
	])('chapter image positions for %j', (elements, expected) => {
		const o = { ...CHAPTER_HEADINGS_DEFAULTS, ...elements };
		expect(imagePositions(o).map((p) => p.value)).toEqual(expected);
	});

	it.each([
		['none', { text: false, type: false }],
		['custom', { text: true, type: true }],
		['page_number', { text: false, type: true }]
	])('a %s slot', (content, expected) => {
		expect(slotFields(content)).toEqual(expected);
	});
});
