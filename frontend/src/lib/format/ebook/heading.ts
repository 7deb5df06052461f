// The styled heading block at the top of each e-book chapter: number, title and subtitle
// paragraphs, optional rules, and the heading image in one of its placements.
import { imageSrcFor } from '$lib/api/urls';
import type { CategoryObject } from '../catalogue';
import { clampedPct, elementStyle, escapeAttr, escapeText, numberLabel } from './settings';

export interface HeadingChapter {
	title: string;
	subtitle?: string | null;
	use_title_as_number?: boolean;
	chapter_image_id?: number | null;
}

function headingImageUrl(c: HeadingChapter, h: CategoryObject): string | null {
	if (!h.image_enabled) {
		return null;
	}
	const fallback = (h.image_default_id as number | null | undefined) ?? null;
	const id = h.image_individual ? (c.chapter_image_id ?? fallback) : fallback;
	return imageSrcFor(id);
}

export function renderChapterHeadingHtml(
	c: HeadingChapter,
	n: number | null,
	h: CategoryObject
): string {
	const url = headingImageUrl(c, h);
	const placement = url ? h.image_position : null;

	let number = '';
	if (h.number_enabled && h.number_format !== 'none') {
		let label = '';
		if (n !== null) {
			label = numberLabel(h.number_format, n);
		} else if (c.use_title_as_number && !h.title_enabled) {
			label = c.title;
		}
		if (label !== '') {
			number = `<p style="${escapeAttr(elementStyle(h, 'number'))}">${escapeText(label)}</p>`;
		}
	}
	let title = '';
	if (h.title_enabled && c.title) {
		const gap = number ? `margin-top:${String(h.space_number_title_em)}em;` : '';
		title = `<p style="${escapeAttr(elementStyle(h, 'title') + gap)}">${escapeText(c.title)}</p>`;
	}
	let subtitle = '';
	if (h.subtitle_enabled && c.subtitle) {
		const gap = title || number ? `margin-top:${String(h.space_title_subtitle_em)}em;` : '';
		subtitle = `<p style="${escapeAttr(elementStyle(h, 'subtitle') + gap)}">${escapeText(c.subtitle)}</p>`;
	}
	const thickness = String(h.rule_thickness_pt);
	const ruleAbove = h.rule_above
		? `<div style="border-top:${escapeAttr(thickness)}pt solid currentColor;margin:0 0 0.75em 0;"></div>`
		: '';
	const ruleBelow = h.rule_below
		? `<div style="border-top:${escapeAttr(thickness)}pt solid currentColor;margin:0.75em 0 0 0;"></div>`
		: '';
	const open = `<div class="ebook-chapter-heading" style="margin:2em 0 ${escapeAttr(String(h.space_after_heading_em))}em 0;">`;

	if (placement === 'cover_heading' && url) {
		const colour = h.image_light_text ? '#ffffff' : 'inherit';
		const bg = `background:url('${url.replace(/'/g, '%27')}') center/cover no-repeat;padding:4em 1.5em;min-height:180px;color:${colour};`;
		return `${open}${ruleAbove}<div style="${escapeAttr(bg)}">${number}${title}${subtitle}</div>${ruleBelow}</div>`;
	}

	const w = clampedPct(h.image_width_pct, 50, 1, 150);
	const margin =
		h.image_align === 'left'
			? 'margin:0.5em auto 0.5em 0;'
			: h.image_align === 'right'
				? 'margin:0.5em 0 0.5em auto;'
				: 'margin:0.5em auto;';
	const img = url
		? `<img src="${escapeAttr(url)}" alt="" style="display:block;width:${w}%;max-width:100%;${margin}">`
		: '';
	const at = (where: string) => (placement === where ? img : '');
	const block =
		open +
		ruleAbove +
		at('above_number') +
		number +
		at('between_number_title') +
		title +
		at('between_title_subtitle') +
		subtitle +
		at('below_heading') +
		ruleBelow +
		'</div>';
	if (placement === 'dedicated_page' && url) {
		const pw = clampedPct(h.image_width_pct, 80, 1, 100);
		return (
			'<div class="ebook-dedicated-image-page" style="page-break-before:always;page-break-after:always;break-before:page;break-after:page;display:flex;align-items:center;justify-content:center;height:400px;margin:3em 0;overflow:hidden;">' +
			`<img src="${escapeAttr(url)}" alt="" style="width:${pw}%;max-width:100%;max-height:100%;height:auto;object-fit:contain;"></div>` +
			block
		);
	}
	return block;
}
