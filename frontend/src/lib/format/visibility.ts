// When an editor shows a control: a rule per control over the working object and whether the
// profile is for print. A control without a rule is always shown; hidden controls keep their
// stored value.
import { IMAGE_POSITIONS, type CategoryObject, type Choice } from './catalogue';

type Rule = (o: CategoryObject, print: boolean) => boolean;

const on = (o: CategoryObject, key: string) => o[key] === true;

const RULES: Record<string, Record<string, Rule>> = {
	chapter_headings_json: {
		sink_em: (_o, print) => print,
		space_number_title_em: (o) => on(o, 'number_enabled') && on(o, 'title_enabled'),
		space_title_subtitle_em: (o) => on(o, 'title_enabled') && on(o, 'subtitle_enabled'),
		start_on: (_o, print) => print,
		rule_thickness_pt: (o) => on(o, 'rule_above') || on(o, 'rule_below'),
		image_default_id: (o) => o.image_individual === false,
		image_light_text: (o) => o.image_position === 'cover_heading'
	},
	paragraph_json: {
		drop_cap_continue: (_o, print) => print,
		drop_cap_ignore_indent: (o, print) => print && on(o, 'drop_cap_continue'),
		apply_when: (o) => on(o, 'drop_cap_enabled') || on(o, 'small_caps_enabled'),
		indent_em: (o) => o.paragraph_style === 'indented' || o.paragraph_style === 'both',
		spacing_em: (o) => o.paragraph_style === 'spaced' || o.paragraph_style === 'both',
		fix_widows: (_o, print) => print,
		widow_max_lines: (o, print) => print && on(o, 'fix_widows'),
		max_consecutive_hyphens: (_o, print) => print,
		last_line_min_chars: (_o, print) => print,
		hyphen_aggressiveness: (_o, print) => print
	},
	headings_json: {
		keep_with_next: (_o, print) => print
	},
	breaks_json: {
		custom_text: (o) => o.style === 'custom',
		keep_with_content: (_o, print) => print,
		image_id: (o) => o.style === 'image',
		image_width_pct: (o) => o.style === 'image'
	},
	print_layout_json: {
		bleed_in: (o) => on(o, 'bleed_enabled')
	}
};

/** True when the editor of `column` shows the control of `key`. */
export function shown(column: string, key: string, o: CategoryObject, print: boolean): boolean {
	const rule = RULES[column]?.[key];
	return rule ? rule(o, print) : true;
}

const POSITION_NEEDS: Record<string, string[]> = {
	above_number: ['number_enabled'],
	between_number_title: ['number_enabled', 'title_enabled'],
	between_title_subtitle: ['title_enabled', 'subtitle_enabled']
};

/** The chapter image positions offered for the heading elements that are on. */
export function imagePositions(o: CategoryObject): Choice<string>[] {
	return IMAGE_POSITIONS.filter((p) => (POSITION_NEEDS[p.value] ?? []).every((k) => on(o, k)));
}

/** What a header or footer slot editor shows for a content: the text box, and the type fields. */
export function slotFields(content: string): { text: boolean; type: boolean } {
	return { text: content === 'custom', type: content !== 'none' };
}
