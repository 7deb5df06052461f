import { describe, expect, it } from 'vitest';
import type { Entity } from '$lib/api';
import { filterEntities, groupEntities, type TypeTab } from './list';

const entity = (id: number, name: string, entity_type: string, aliases: string[] = []): Entity => ({
	id,
	name,
	entity_type,
	description: '',
	color: '',
	visible: true,
	aliases,
	subtitle: '',
	age: '',
	primary_photo_id: null,
	sort_order: id,
	created_at: '',
	updated_at: '',
	custom_fields: '{}'
});

const list = [
	entity(1, 'Josephine', 'character', ['Annie']),
	entity(2, 'Harbour', 'place'),
	entity(3, 'Hannah', 'character'),
	entity(4, 'Lamp', 'thing', ['Old lamp']),
	entity(5, 'Anvil', 'weapon')
];

describe('filterEntities', () => {
	it.each<[string, TypeTab, string, number[]]>([
		['an alias matches though the name does not', 'all', 'ann', [1, 3]],
		['case is ignored on both sides', 'all', 'ANNIE', [1]],
		['an empty filter lists all of the tab', 'character', '', [1, 3]],
		['an all-space filter lists all of the tab', 'all', '   ', [1, 2, 3, 4, 5]],
		['a filter with spaces is compared untrimmed', 'all', 'old ', [4]],
		['the tab keeps its type only', 'place', 'a', [2]],
		['nothing matches', 'thing', 'zz', []]
	])('%s', (_, tab, filter, ids) => {
		expect(filterEntities(list, tab, filter).map((e) => e.id)).toEqual(ids);
	});
});

describe('groupEntities', () => {
	it('groups in the fixed type order, keeping list order, without empty groups', () => {
		const groups = groupEntities([list[3], list[0], list[1], list[2]]);
		expect(groups.map((g) => [g.type.heading, g.entities.map((e) => e.id)])).toEqual([
			['Characters', [1, 3]],
			['Places', [2]],
			['Things', [4]]
		]);
	});

	it('leaves out types outside the four, so such an entity alone gives no group', () => {
		expect(groupEntities([list[4]])).toEqual([]);
	});
});
