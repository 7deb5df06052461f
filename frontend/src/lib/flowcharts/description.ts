// Card notes: their visible text, and their rendering as HTML. Notes come from the project file,
// which may come from someone else, so whatever is shown as HTML is cut down to the few tags the
// card editor writes, without attributes (a numbered list's start excepted).
import DOMPurify from 'dompurify';

const HTML_TAGS = [
	'p',
	'br',
	'strong',
	'em',
	'ul',
	'ol',
	'li',
	'h1',
	'h2',
	'h3',
	'h4',
	'h5',
	'h6',
	'div',
	'span',
	's',
	'del',
	'u',
	'b',
	'i'
];
const TAG_TEST = new RegExp(`</?(${HTML_TAGS.join('|')})(\\s[^>]*)?/?>`, 'i');

/** The description without tags, with &nbsp; and &amp; decoded, trimmed. */
export function visibleText(description: string): string {
	return description
		.replace(/<[^>]*>/g, '')
		.replace(/&nbsp;/g, ' ')
		.replace(/&amp;/g, '&')
		.trim();
}

export function hasVisibleText(description: string): boolean {
	return visibleText(description) !== '';
}

function escapeHtml(s: string): string {
	return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** Markup of the allowed tags only; everything else is removed, content of unknown tags kept. */
export function sanitizeDescription(html: string): string {
	return DOMPurify.sanitize(html, { ALLOWED_TAGS: HTML_TAGS, ALLOWED_ATTR: ['start'] });
}

/** The description as HTML: markup sanitised, plain text as one escaped paragraph per line. */
export function renderDescription(description: string): string {
	if (!description) {
		return '';
	}
	if (TAG_TEST.test(description)) {
		return sanitizeDescription(description);
	}
	return description
		.split(/\r\n|\r|\n/)
		.map((line) => (line === '' ? '<p><br></p>' : `<p>${escapeHtml(line)}</p>`))
		.join('');
}
