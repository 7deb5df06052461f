import { describe, expect, it, vi } from 'vitest';
import { chapterSchema } from '$lib/editor/kit';
import { plainTextWithMap } from '$lib/editor/plain-text';
import { entityMenuItems } from './menu';
import { alphaHex, entityMarks, markStyle, type EntityMatch } from './marks';
import { EntityScan, type ScanTarget } from './scan';
import type { MenuContext } from '$lib/editor/context-menu';

const schema = chapterSchema();

function doc(...paras: string[]) {
	return schema.node(
		'doc',
		null,
		paras.map((t) => schema.node('paragraph', null, t ? [schema.text(t)] : []))
	);
}

function match(name: string, start: number, id = 1): EntityMatch {
	return {
		entity_id: id,
		entity_name: name,
		entity_type: 'character',
		color: '#aa3300',
		start,
		end: start + Array.from(name).length
	};
}

describe('entity mark styles', () => {
	it.each([
		[0.2, '33'],
		[0.06, '0f'],
		[0.15, '26'],
		[1, 'ff'],
		[0, '00']
	])('alpha %s is "%s"', (alpha, hex) => expect(alphaHex(alpha)).toBe(hex));

	it.each([
		[
			'an entity of the set',
			new Set([1]),
			1,
			'background-color: #aa330033; border-bottom: 2px solid #aa330099; cursor: pointer; border-radius: 2px;'
		],
		[
			'an entity outside the set',
			new Set([2]),
			1,
			'background-color: #aa33000f; border-bottom: 2px solid #aa330040; cursor: pointer;'
		],
		[
			'an empty set',
			new Set<number>(),
			1,
			'background-color: #aa330026; border-bottom: 2px solid #aa330099; cursor: pointer;'
		]
	])('%s', (_, viewed, id, style) => expect(markStyle('#aa3300', id, viewed)).toBe(style));

	it('lets no text but a six-digit colour into the style', () => {
		expect(markStyle('red; position: fixed', 1, new Set([1]))).not.toContain('fixed');
	});
});

describe('entity mark ranges', () => {
	it('cover exactly the mention, also after characters outside the Basic Multilingual Plane', () => {
		const d = doc('Hi 😀 Anna 😀 came.', 'And Lee 😀😀 Anna.');
		const plain = plainTextWithMap(d);
		const chars = Array.from(plain.text);
		const starts = chars.flatMap((_, i) => (chars.slice(i, i + 4).join('') === 'Anna' ? [i] : []));
		expect(starts).toHaveLength(2);
		const marks = entityMarks(
			starts.map((s) => match('Anna', s)),
			plain,
			new Set([1])
		);
		expect(marks.map((m) => d.textBetween(m.from, m.to))).toEqual(['Anna', 'Anna']);
		expect(marks[0]).toMatchObject({
			className: 'entity-mark entity-type-character',
			entityId: 1,
			entityName: 'Anna',
			color: '#aa3300'
		});
	});

	it('skip matches outside the map or empty', () => {
		const plain = plainTextWithMap(doc('Anna'));
		const bad = [
			{ ...match('Anna', 0), start: 9, end: 13 },
			{ ...match('Anna', 0), start: 2, end: 2 },
			{ ...match('Anna', 0), start: -1, end: 2 },
			{ ...match('Anna', 0), start: 1, end: 9 }
		];
		expect(entityMarks(bad, plain, new Set())).toEqual([]);
	});
});

function fakeTarget(
	text: string
): ScanTarget & { marks: unknown[][]; scanGeneration: number; closed: boolean } {
	const d = doc(text);
	return {
		scanGeneration: 0,
		closed: false,
		marks: [],
		plainText: () => plainTextWithMap(d),
		setEntityMarks(m) {
			this.marks.push(m);
		}
	};
}

describe('the entity scan', () => {
	it('sends no request for blank text and clears the marks', async () => {
		const scanText = vi.fn();
		const t = fakeTarget('   ');
		await new EntityScan(scanText, () => new Set()).run(t);
		expect(scanText).not.toHaveBeenCalled();
		expect(t.marks).toEqual([[]]);
	});

	it('drops an answer for an older generation or a closed editor, and keeps marks on failure', async () => {
		const t = fakeTarget('Anna came.');
		let answer: (m: EntityMatch[]) => void = () => undefined;
		const scan = new EntityScan(
			() => new Promise((res) => (answer = res)),
			() => new Set([1])
		);
		const first = scan.run(t);
		t.scanGeneration++;
		answer([match('Anna', 0)]);
		await first;
		expect(t.marks).toEqual([]);

		const second = scan.run(t);
		answer([match('Anna', 0)]);
		await second;
		expect(t.marks).toHaveLength(1);

		const err = vi.spyOn(console, 'error').mockImplementation(() => undefined);
		await new EntityScan(
			() => Promise.reject(new Error('gone')),
			() => new Set()
		).run(t);
		expect(t.marks).toHaveLength(1);
		expect(err).toHaveBeenCalledWith('[scan] error:', expect.any(Error));
		err.mockRestore();

		// A redraw after the document moved on waits for the next scan.
		t.scanGeneration++;
		scan.redraw();
		expect(t.marks).toHaveLength(1);
	});
});

describe('the entity menu entries', () => {
	const ctx = (word: string, mention: MenuContext['mention'] = null): MenuContext => ({
		word,
		from: 5,
		to: 5 + word.length,
		inSelection: false,
		chapterTitle: null,
		mention
	});
	const h = { onquickadd: vi.fn(), onaddtoentitykanban: vi.fn(), onaddstatefact: vi.fn() };
	const labels = (c: MenuContext, open: { id: number; name: string } | null) =>
		entityMenuItems(c, open, h).map((i) => i.label);

	it.each([
		['a plain word', ctx('Harbour'), null, ['Create entity "Harbour"']],
		['a word of 59 characters', ctx('x'.repeat(59)), null, [`Create entity "${'x'.repeat(59)}"`]],
		[
			'a selection of 60 characters',
			ctx('x'.repeat(60)),
			{ id: 2, name: 'Lee' },
			['Add to “Lee” Kanban']
		],
		[
			'a mention with an entity open',
			ctx('Anna', { entityId: 1, entityName: 'Anna Marsh' }),
			{ id: 2, name: 'Lee' },
			['Add to “Lee” Kanban', 'Set state value for "Anna Marsh"']
		]
	])('%s', (_, c, open, expected) => expect(labels(c, open)).toEqual(expected));

	it('places the checkpoint at the start of the mention', () => {
		const items = entityMenuItems(ctx('Anna', { entityId: 1, entityName: 'Anna' }), null, h);
		items[0].run();
		expect(h.onaddstatefact).toHaveBeenCalledWith(5, 1, 'Anna');
	});
});
