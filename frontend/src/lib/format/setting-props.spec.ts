import { describe, expect, it } from 'vitest';
import { settingProps } from './setting-props';

describe('the controls reading the catalogue', () => {
	it('give a control the label, hint, values and range its key declares', () => {
		const paragraph = settingProps('paragraph');
		expect(paragraph.choices('apply_when')).toMatchObject({
			label: 'Where openers apply',
			hint: 'Where drop caps and the small-caps lead-in appear',
			choices: [{ value: 'chapter' }, { value: 'breaks' }, { value: 'both' }]
		});
		expect(settingProps('slot').choices('size_pt').choices[0]).toEqual({
			value: 7,
			label: '7 pt'
		});
		// No maximum declared: the field keeps its own "no maximum", not a bound of undefined.
		expect(settingProps('breaks').range('space_above_em')).toEqual({
			min: 0,
			step: 0.1,
			decimals: 2
		});
		expect(settingProps('headings').slider('h3_tracking_em')).toEqual({
			min: 0,
			max: 0.5,
			step: 0.02
		});
	});

	it.each([
		[
			'a key the catalogue lacks',
			() => settingProps('paragraph').label('drop_cap_size'),
			'no setting'
		],
		[
			'a key without a label',
			() => settingProps('paragraph').text('drop_cap_fill_pct'),
			'no label'
		],
		[
			'a list for a key without values',
			() => settingProps('paragraph').choices('indent_em'),
			'offers no values'
		],
		['a range for a key without one', () => settingProps('breaks').range('style'), 'has no range'],
		[
			'a slider for a range without a step',
			() => settingProps('print_layout').slider('bleed_in'),
			'no full slider range'
		]
	])('refuse %s, naming it', (_, read, problem) => {
		expect(read).toThrow(problem);
	});
});
