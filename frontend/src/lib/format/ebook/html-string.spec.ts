import { describe, expect, it } from 'vitest';
import { DOMSerializer, Schema, type Fragment } from '@tiptap/pm/model';
import { stringSerializer } from './html-string';

// A schema with the `toDOM` shapes the text serialiser must write as the DOM serialisation does:
// holes below other children, text in shapes, void elements, style attributes, attribute names in
// capitals, a non-spanning mark, and a mark without a hole.
const schema = new Schema({
	nodes: {
		doc: { content: 'block+' },
		text: { group: 'inline' },
		paragraph: {
			group: 'block',
			content: 'inline*',
			attrs: { align: { default: null } },
			toDOM: (n) => ['p', { style: n.attrs.align ? `text-align:${n.attrs.align}` : null }, 0]
		},
		figure: {
			group: 'block',
			content: 'inline*',
			attrs: { label: { default: '' } },
			toDOM: (n) => [
				'FIGURE',
				{ 'data-Label': n.attrs.label, hidden: false },
				['span', 'a < b & "c"\u00a0'],
				['figcaption', 0],
				['hr']
			]
		},
		rule: { group: 'block', toDOM: () => ['hr', { class: 'x' }] },
		marker: {
			group: 'inline',
			inline: true,
			attrs: { id: {} },
			toDOM: (n) => ['span', { 'data-id': n.attrs.id }, '\u2063']
		},
		strange: {
			group: 'inline',
			inline: true,
			attrs: { data: { default: null } },
			toDOM: () => document.createElement('kbd')
		}
	},
	marks: {
		em: { toDOM: () => ['em', 0] },
		link: {
			attrs: { href: {} },
			spanning: false,
			toDOM: (m) => ['a', { href: m.attrs.href }, ['b', 0], ['i', 'after']]
		},
		tag: { toDOM: () => ['small', 'tag:'] }
	}
});

function domHtml(content: Fragment): string {
	const box = document.createElement('div');
	box.appendChild(DOMSerializer.fromSchema(schema).serializeFragment(content));
	return box.innerHTML;
}

const styleOf = (css: string) => {
	const el = document.createElement('span');
	el.style.cssText = css;
	return el.getAttribute('style');
};

describe('the text serialiser', () => {
	const { em, link, tag } = schema.marks;
	const t = (text: string, ...marks: ReturnType<typeof em.create>[]) => schema.text(text, marks);
	const p = (...content: ReturnType<typeof t>[]) => schema.nodes.paragraph.create(null, content);

	it('writes what the DOM serialisation writes, byte for byte', () => {
		const docs = [
			[p(t('x & y < z > w\u00a0"q"'))],
			[schema.nodes.paragraph.create({ align: 'center' }, [t('centred')]), p()],
			[
				schema.nodes.figure.create({ label: '<A> & "B"' }, [t('cap', em.create())]),
				schema.nodes.rule.create()
			],
			// An equal mark stays open across text nodes; a non-spanning one is closed and opened
			// again; a mark without a hole takes the content after its own children.
			[
				p(
					t('one', em.create()),
					t('two', em.create(), link.create({ href: 'a?b=1&c="2"' })),
					t('three', em.create(), link.create({ href: 'a?b=1&c="2"' })),
					t('four', tag.create()),
					schema.nodes.marker.create({ id: 7 }, null, [em.create()]),
					t('five')
				)
			]
		];
		for (const content of docs) {
			const doc = schema.nodes.doc.create(null, content);
			const html = stringSerializer(schema, styleOf).fragment(doc.content);
			expect(html).toBe(domHtml(doc.content));
		}
	});

	it('leaves to the DOM serialisation what text cannot stand for', () => {
		const cases = [
			schema.nodes.strange.create(),
			schema.nodes.marker.create({ id: ['p', 'not a shape'] })
		];
		for (const node of cases) {
			const doc = schema.nodes.doc.create(null, [schema.nodes.paragraph.create(null, [node])]);
			expect(stringSerializer(schema, styleOf).fragment(doc.content)).toBeNull();
		}
	});
});
