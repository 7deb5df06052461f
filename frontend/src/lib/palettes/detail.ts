// A word group's detail as the screens lay it out: the words outside any section, then each
// section with its own words.
import type { WordEntry, WordGroupDetail, WordSection } from '$lib/api';

/** A section of the group view with its words. */
export interface SectionWords {
	section: WordSection;
	words: WordEntry[];
}

/** The words outside any section, and each section with its words, all in the detail's order. */
export function sectionWords(detail: WordGroupDetail): {
	loose: WordEntry[];
	sections: SectionWords[];
} {
	const bySection = new Map<number, WordEntry[]>(detail.sections.map((s) => [s.id, []]));
	const loose: WordEntry[] = [];
	for (const entry of detail.entries) {
		if (entry.section_id === null) {
			loose.push(entry);
		} else {
			bySection.get(entry.section_id)?.push(entry);
		}
	}
	return {
		loose,
		sections: detail.sections.map((section) => ({
			section,
			words: bySection.get(section.id) ?? []
		}))
	};
}
