import { describe, expect, it } from 'vitest';
import { projectSlug } from './project-name';

describe('projectSlug', () => {
	it.each([
		['My Story!', 'my-story'],
		['Café Noir', 'cafe-noir'],
		['Straße der Æsir', 'strasse-der-aesir'],
		['Łódź Ørsted', 'lodz-orsted'],
		['ﬁnal Ｄraft', 'final-draft'],
		['  The Long Road  ', 'the-long-road'],
		['--a--b--', 'a-b'],
		['2049: A Sequel', '2049-a-sequel'],
		['Война', ''],
		['Café 東京', 'cafe'],
		['!!!', '']
	])('%s -> %s', (name, slug) => {
		expect(projectSlug(name)).toBe(slug);
	});
});
