// The e-book's one style sheet, written from the profile's typography, paragraph, headings and
// breaks settings; the classes it styles are the ones the builder writes.
import type { EbookSettings } from './settings';

// Quotes, backslashes, semicolons and braces would end the declaration or the rule early.
const family = (name: unknown) =>
	`font-family: "${String(name)
		.replace(/['"\\;{}]/g, '')
		.trim()}", serif;`;
const on = (v: unknown) => v !== undefined && v !== null && v !== '';

function levelStyle(style: unknown): string {
	switch (style) {
		case 'bold':
			return 'font-weight: 700;';
		case 'italic':
			return 'font-style: italic; font-weight: 400;';
		case 'smallcaps':
			return 'font-variant: small-caps; font-weight: 400;';
		case 'uppercase':
			return 'text-transform: uppercase; font-weight: 400;';
		default:
			return 'font-weight: 400;';
	}
}

function breakRules(b: EbookSettings['breaks']): string[] {
	const rules = [
		`.ebook-body hr { border: none; display: block; text-align: center; line-height: 1; margin: ${String(b.space_above_em)}em 0 ${String(b.space_below_em)}em 0; color: #666; letter-spacing: 0.3em; opacity: 1; background: none; }`
	];
	switch (b.style) {
		case 'none':
		case 'image':
			rules.push('.ebook-body hr { display: none; }');
			break;
		case 'dinkus':
			rules.push('.ebook-body hr::after { content: "* * *"; }');
			break;
		case 'asterism':
			rules.push('.ebook-body hr::after { content: "⁂"; font-size: 1.3em; letter-spacing: 0; }');
			break;
		case 'rule':
			rules.push(
				'.ebook-body hr { border-top: 1px solid currentColor; width: 30%; margin-left: auto; margin-right: auto; }'
			);
			break;
		case 'custom': {
			const text = String(b.custom_text ?? '') || '* * *';
			const quoted = text.replace(/\\/g, '\\\\').replace(/"/g, '\\"');
			rules.push(`.ebook-body hr::after { content: "${quoted}"; }`);
			break;
		}
		default:
			break;
	}
	return rules;
}

export function buildEbookCss(s: EbookSettings, options: { inline?: boolean } = {}): string {
	const inline = options.inline ?? true;
	const p = s.paragraph;
	const h = s.headings;
	const body = family(s.bodyFont);
	const rules: string[] = [];

	rules.push(
		`.ebook-body { ${body} font-size: ${s.fontSizePt}pt; line-height: ${s.lineSpacing}; color: #222; box-sizing: border-box; max-width: 100%; overflow-wrap: break-word; word-wrap: break-word;${p.fix_widows ? ' widows: 2; orphans: 2;' : ''} }`
	);
	rules.push('.ebook-body * { box-sizing: border-box; max-width: 100%; }');
	rules.push(
		`.ebook-body h1 { text-align: center; font-size: 1.5em; font-weight: 400; margin: 2em 0 1em; ${body} }`
	);
	rules.push('.ebook-body h1 + p { text-indent: 0; }');

	const style = p.paragraph_style;
	const spacing = style === 'spaced' || style === 'both' ? `${String(p.spacing_em)}em` : '0';
	const indent = style === 'indented' || style === 'both' ? `${String(p.indent_em)}em` : '0';
	rules.push(`.ebook-body p { margin: 0 0 ${spacing}; text-indent: ${indent}; }`);
	rules.push('.ebook-body p:empty::before { content: "\\00a0"; }');
	rules.push('.ebook-body .ebook-chapter-heading + p, .ebook-body hr + p { text-indent: 0; }');

	const afterChapter = p.apply_when === 'chapter' || p.apply_when === 'both';
	const afterBreaks = p.apply_when === 'breaks' || p.apply_when === 'both';
	const leads = (pseudo: string) =>
		[
			afterChapter ? `.ebook-body .ebook-chapter-heading + p${pseudo}` : '',
			afterBreaks ? `.ebook-body hr + p${pseudo}` : ''
		]
			.filter(Boolean)
			.join(', ');

	if (p.drop_cap_enabled && leads('::first-letter')) {
		const lines = Number(p.drop_cap_lines) || 2;
		rules.push(
			`${leads('::first-letter')} { float: left; font-size: ${Math.round(lines * 120) / 100}em; line-height: 0.9; padding: 0.08em 0.08em 0 0;${on(p.drop_cap_font) ? ` ${family(p.drop_cap_font)}` : ''}${on(p.drop_cap_color) ? ` color: ${String(p.drop_cap_color)};` : ''} }`
		);
	}
	if (p.small_caps_enabled) {
		const words = Number(p.small_caps_words);
		if (words === -1 && leads('::first-line')) {
			rules.push(`${leads('::first-line')} { font-variant: small-caps; }`);
		} else if (words > 0) {
			rules.push(
				'.ebook-body .sc-lead { font-variant: small-caps; font-variant-caps: small-caps; }'
			);
		}
	}

	for (const level of ['h2', 'h3', 'h4']) {
		const k = (key: string) => h[`${level}_${key}`];
		if (!k('enabled')) {
			rules.push(`.ebook-body ${level} { display: none; }`);
			continue;
		}
		let decl = `margin: ${String(k('space_above_em'))}em 0 ${String(k('space_below_em'))}em 0;`;
		if (on(k('font'))) {
			decl += ` ${family(k('font'))}`;
		}
		if (on(k('size_pt'))) {
			decl += ` font-size: ${String(k('size_pt'))}pt;`;
		}
		if (on(k('align'))) {
			decl += ` text-align: ${String(k('align'))};`;
		}
		if (on(k('tracking_em')) && Number(k('tracking_em')) !== 0) {
			decl += ` letter-spacing: ${String(k('tracking_em'))}em;`;
		}
		decl += ` ${levelStyle(k('style'))}`;
		if (k('rule_above')) {
			decl += ' border-top: 1px solid currentColor; padding-top: 0.35em;';
		}
		if (k('rule_below')) {
			decl += ' border-bottom: 1px solid currentColor; padding-bottom: 0.2em;';
		}
		rules.push(`.ebook-body ${level} { ${decl} }`);
	}
	if (h.no_indent_after) {
		rules.push('.ebook-body h2 + p, .ebook-body h3 + p, .ebook-body h4 + p { text-indent: 0; }');
	}

	rules.push(...breakRules(s.breaks));

	rules.push(
		`.ebook-body .ebook-toc h2 { text-align: center; font-size: 1.3em; font-weight: 400; margin: 1em 0 0.8em; ${body} }`
	);
	rules.push('.ebook-body .ebook-toc ol { list-style: none; padding: 0; margin: 0; }');
	rules.push(
		'.ebook-body .ebook-toc li { padding: 0.35em 0; border-bottom: 1px solid rgba(0,0,0,0.06); font-size: 1em; }'
	);
	rules.push('.ebook-body .ebook-toc li:last-child { border-bottom: none; }');
	rules.push('.ebook-body .ebook-toc a { color: inherit; text-decoration: none; }');

	rules.push(
		'.ebook-body .ebook-page p { text-indent: 0; margin: 0 0 0.6em; hyphens: none; -webkit-hyphens: none; }'
	);
	rules.push('.ebook-body .ebook-page p:empty::before { content: "\\00a0"; }');

	if (p.drop_cap_enabled && afterBreaks) {
		rules.push(
			`.ebook-body .ebook-page hr + p::first-letter { float: none; font-size: 1em; line-height: normal; margin: 0; padding: 0; ${body} color: #222; }`
		);
	}
	if (inline) {
		rules.push(
			'.ebook-chapter-break { break-before: column; margin: 0; padding: 0; height: 0; line-height: 0; font-size: 0; }'
		);
		return `<style>\n${rules.join('\n')}\n</style>`;
	}
	return rules.join('\n');
}
