// Text passes over the builder's HTML: the small-caps lead-in, scene-break images, and the clean-up
// that makes an HTML fragment well-formed XHTML for the e-book's content documents.
import { imageSrcFor } from '$lib/api/urls';
import type { CategoryObject } from '../catalogue';
import { clampedPct, escapeAttr } from './settings';

const VOID = 'area|base|br|col|embed|hr|img|input|link|meta|param|source|track|wbr';
const VOID_TAG = new RegExp(`<(${VOID})(\\s[^>]*)?>`, 'gi');

const ENTITIES: Record<string, number> = {
	nbsp: 160,
	ensp: 8194,
	emsp: 8195,
	thinsp: 8201,
	shy: 173,
	ndash: 8211,
	mdash: 8212,
	horbar: 8213,
	hellip: 8230,
	lsquo: 8216,
	rsquo: 8217,
	sbquo: 8218,
	ldquo: 8220,
	rdquo: 8221,
	bdquo: 8222,
	laquo: 171,
	raquo: 187,
	lsaquo: 8249,
	rsaquo: 8250,
	dagger: 8224,
	Dagger: 8225,
	bull: 8226,
	middot: 183,
	prime: 8242,
	Prime: 8243,
	permil: 8240,
	copy: 169,
	reg: 174,
	trade: 8482,
	deg: 176,
	times: 215,
	divide: 247,
	minus: 8722,
	plusmn: 177,
	frac12: 189,
	frac14: 188,
	frac34: 190,
	sect: 167,
	para: 182,
	pound: 163,
	euro: 8364,
	yen: 165,
	cent: 162
};
const XML_NAMES = new Set(['amp', 'lt', 'gt', 'quot', 'apos']);

// Characters an XML document cannot hold at all: a chapter that carries one (pasted or imported)
// would otherwise make a content document that no reader parses.
// eslint-disable-next-line no-control-regex -- these control characters are what it looks for
export const XML_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;

/**
 * An HTML fragment as XHTML: void tags self-closed, bare ampersands and HTML-only names escaped,
 * characters XML forbids left out.
 */
export function toXhtmlFragment(html: string): string {
	if (!html) {
		return '';
	}
	return html
		.replace(XML_FORBIDDEN, '')
		.replace(VOID_TAG, (tag, _name: string, attrs: string | undefined) =>
			attrs && attrs.trimEnd().endsWith('/') ? tag : `${tag.slice(0, -1)}/>`
		)
		.replace(/&(?![A-Za-z][A-Za-z0-9]*;|#\d+;|#[xX][0-9A-Fa-f]+;)/g, '&amp;')
		.replace(/&([A-Za-z][A-Za-z0-9]*);/g, (ref, name: string) => {
			if (XML_NAMES.has(name)) {
				return ref;
			}
			const code = ENTITIES[name];
			return code === undefined ? `&amp;${name};` : `&#${code};`;
		});
}

/** Every `hr` replaced by the breaks' image when the break style is "image" with an image set. */
export function applySceneBreakImages(html: string, breaks: CategoryObject): string {
	const url = breaks.style === 'image' ? imageSrcFor(breaks.image_id as number | null) : null;
	if (!url) {
		return html;
	}
	const above = String(breaks.space_above_em ?? 0);
	const below = String(breaks.space_below_em ?? 0);
	const w = clampedPct(breaks.image_width_pct, 25, 1, 100);
	const div =
		`<div class="scene-break-img" style="${escapeAttr(`text-align:center;margin:${above}em 0 ${below}em 0;`)}">` +
		`<img src="${escapeAttr(url)}" alt="" style="display:inline-block;width:${w}%;max-width:100%;height:auto;vertical-align:middle;"/></div>`;
	return html.replace(/<hr(\s[^>]*)?>/gi, () => div);
}

/** The first `k` words of an inner HTML each wrapped in a "sc-lead" span; tags pass unchanged. */
export function wrapLeadWords(inner: string, k: number): string {
	let wrapped = 0;
	return inner
		.split(/(<[^>]*>)/)
		.map((part) => {
			if (part.startsWith('<') || wrapped >= k) {
				return part;
			}
			return part.replace(/\S+/g, (word) =>
				wrapped < k ? (wrapped++, `<span class="sc-lead">${word}</span>`) : word
			);
		})
		.join('');
}

const PARAGRAPH = /<p(\s[^>]*)?>([\s\S]*?)<\/p>/g;

/** The small-caps lead-in of a chapter body by the paragraph settings. */
export function applySmallCaps(body: string, p: CategoryObject): string {
	const k = Number(p.small_caps_words);
	if (!p.small_caps_enabled || !(k > 0)) {
		return body;
	}
	let html = body;
	if (p.apply_when === 'breaks' || p.apply_when === 'both') {
		html = html.replace(
			/(<hr(?:\s[^>]*)?>\s*<p(?:\s[^>]*)?>)([\s\S]*?)(<\/p>)/g,
			(_m, open: string, inner: string, close: string) => open + wrapLeadWords(inner, k) + close
		);
	}
	if (p.apply_when === 'chapter' || p.apply_when === 'both') {
		let done = false;
		html = html.replace(PARAGRAPH, (m, attrs: string | undefined, inner: string) => {
			if (done || inner.replace(/<[^>]*>/g, '').trim() === '') {
				return m;
			}
			done = true;
			// After a break step a lead-in may already be wrapped; it is not wrapped twice.
			return inner.includes('class="sc-lead"')
				? m
				: `<p${attrs ?? ''}>${wrapLeadWords(inner, k)}</p>`;
		});
	}
	return html;
}
