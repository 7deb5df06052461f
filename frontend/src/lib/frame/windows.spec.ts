import { describe, expect, it } from 'vitest';
import { closeProjectWindows } from './windows';

describe('closing the windows of the project left', () => {
	it('closes the analysis windows only, and a failed close holds nothing up', async () => {
		const closed: string[] = [];
		await closeProjectWindows({
			labels: async () => [
				'main',
				'pacing-1700000000000',
				'heatmap-1700000000001',
				'chapters-1',
				'readability-2',
				'paragraphs-3',
				'import-1700000000002',
				'analyse-1700000000003',
				'pacingx-1'
			],
			close: async (label?: string) => {
				if (label === 'heatmap-1700000000001') {
					throw 'already gone';
				}
				closed.push(label ?? '');
			}
		});
		expect(closed.sort()).toEqual([
			'chapters-1',
			'pacing-1700000000000',
			'paragraphs-3',
			'readability-2'
		]);
	});
});
