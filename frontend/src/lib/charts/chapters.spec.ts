import { describe, expect, it } from 'vitest';
import {
	barLayout,
	breakdownRow,
	groupedLayout,
	readMinutes,
	formatMinutes,
	slotCount,
	slotLabel,
	summaryCards,
	type ChapterStats
} from './chapters';

const chapter = (over: Partial<ChapterStats> = {}): ChapterStats => ({
	chapter_id: 1,
	chapter_title: 'One',
	total_words: 0,
	dialogue_words: 0,
	narrative_words: 0,
	sentence_count: 0,
	paragraph_count: 0,
	avg_sentence_length: 0,
	longest_sentence: 0,
	unique_words: 0,
	vocabulary_density: 0,
	...over
});

describe('reading time', () => {
	it.each([
		[1001, 250, '5m'],
		[30000, 250, '2h 0m'],
		[0, 250, '0m'],
		[36250, 250, '2h 25m'],
		[600, 600, '1m']
	])('%i words at %i wpm read in %s', (words, wpm, text) => {
		expect(formatMinutes(readMinutes(words, wpm))).toBe(text);
	});
});

describe('summary and breakdown', () => {
	it('shows a manuscript without words as zeros, never NaN', () => {
		const cards = summaryCards([chapter(), chapter({ chapter_id: 2 })], 250);
		expect(Object.fromEntries(cards)).toEqual({
			'Total Words': '0',
			'Reading Time': '0m',
			Chapters: '2',
			Dialogue: '0%',
			'Avg Words/Chapter': '0',
			'Avg Sentence Length': '0.0'
		});
		expect(breakdownRow(chapter(), 250)).toEqual([
			'One',
			'0',
			'0m',
			'0',
			'0',
			'0%',
			'0',
			'0.0',
			'0',
			'0',
			'0',
			'0%'
		]);
	});

	it('groups thousands, rounds shares and counts empty chapters in the sentence mean', () => {
		const cards = Object.fromEntries(
			summaryCards(
				[
					chapter({ total_words: 20000, dialogue_words: 5000, avg_sentence_length: 15 }),
					chapter({ total_words: 10001, dialogue_words: 1, avg_sentence_length: 0 })
				],
				250
			)
		);
		expect(cards['Total Words']).toBe('30,001');
		expect(cards['Reading Time']).toBe('2h 1m');
		expect(cards.Dialogue).toBe('17%');
		expect(cards['Avg Words/Chapter']).toBe('15,001');
		expect(cards['Avg Sentence Length']).toBe('7.5');
		const row = breakdownRow(
			chapter({ total_words: 1001, dialogue_words: 334, vocabulary_density: 0.4567 }),
			250
		);
		expect([row[1], row[2], row[5], row[11]]).toEqual(['1,001', '5m', '33%', '46%']);
	});
});

describe('bar chart slots', () => {
	it.each([
		// width, slots, compare, bar width, gap, canvas width
		[600, 3, false, 78, 6, 600], // (600 − 80) / 3 is above the 78 cap
		[600, 20, false, 44.8, 6, 70 + 20 * 50.8], // floor at 44.8: the chart scrolls
		[1000, 12, false, 920 / 12, 6, 1062], // sized to the container, yet the gaps make it scroll
		[1100, 10, true, 40, 28, 70 + 10 * 109], // (1100 − 100) / 25
		[600, 30, true, 28, 19.6, 70 + 30 * (57 + 19.6)],
		[2000, 2, true, 46.8, 46.8 * 0.7, 2000]
	])('%i px, %i slots, comparison %s', (w, slots, compare, bar, gap, canvas) => {
		const l = barLayout(w, slots, compare);
		expect(l.barWidth).toBeCloseTo(bar);
		expect(l.gap).toBeCloseTo(gap);
		expect(l.canvasWidth).toBeCloseTo(canvas);
	});

	it('lays the grouped chart out with four bars a slot when compared', () => {
		const plain = groupedLayout(600, 4, false);
		expect([plain.barWidth, plain.slotWidth, plain.gap]).toEqual([46.8, 94.6, 46.8 * 1.4]);
		const compared = groupedLayout(1100, 5, true);
		expect([compared.barWidth, compared.slotWidth]).toEqual([39, 159]);
		expect(groupedLayout(600, 12, true).canvasWidth).toBeCloseTo(80 + 12 * (115 + 39.2));
	});

	it('takes the longer list with a comparison and labels the extra slots from it', () => {
		const manuscript = [{ chapter_title: 'A title that runs past the cut of twenty-two' }];
		const comparison = [{ chapter_title: 'I' }, { chapter_title: 'II' }];
		expect(slotCount(1, 2)).toBe(2);
		expect(slotCount(3, null)).toBe(3);
		expect(slotLabel(0, manuscript, comparison)).toEqual({
			text: 'A title that runs past…',
			comparison: false
		});
		expect(slotLabel(1, manuscript, comparison)).toEqual({ text: 'II', comparison: true });
		expect(slotLabel(2, manuscript, null)).toEqual({ text: '#3', comparison: false });
	});
});
