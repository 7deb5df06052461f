// What a settings editor's controls show for a key, read from the settings catalogue: the label
// and hint, the offered values, and the range a number may take. An editor binds one category and
// spreads these into its controls, so a new setting needs its catalogue line and the control that
// uses it, and nothing written twice.
import { settingField, type Choice } from './catalogue';

/** The label and hint of a key's control. */
export interface SettingText {
	label: string;
	hint?: string;
}

/** The range a number control offers; keys the catalogue leaves out are left out here too. */
export interface SettingRange {
	min?: number;
	max?: number;
	step?: number;
	decimals?: number;
}

/** The controls' reading of one category ("slot" for a header or footer slot's fields). */
export function settingProps(category: string) {
	const label = (key: string): string => {
		const text = settingField(category, key).label;
		if (text === undefined) {
			throw new Error(`the setting ${category}.${key} has no label`);
		}
		return text;
	};
	const hint = (key: string): string | undefined => settingField(category, key).hint;
	const text = (key: string): SettingText => {
		const h = hint(key);
		return h === undefined ? { label: label(key) } : { label: label(key), hint: h };
	};
	return {
		label,
		hint,
		text,
		/** The label, hint and offered values of a list or a set of radio buttons. */
		choices: <T extends string | number | boolean = string | number | boolean>(key: string) => {
			const values = settingField(category, key).values;
			if (values === undefined) {
				throw new Error(`the setting ${category}.${key} offers no values`);
			}
			return { ...text(key), choices: values as Choice<T>[] };
		},
		range: (key: string): SettingRange => {
			const range = settingField(category, key).range;
			if (range === undefined) {
				throw new Error(`the setting ${category}.${key} has no range`);
			}
			return Object.fromEntries(
				Object.entries(range).filter(([, v]) => v !== undefined)
			) as SettingRange;
		},
		/** The range of a slider, whose every bound must be given. */
		slider: (key: string): { min: number; max: number; step: number } => {
			const { min, max, step } = settingField(category, key).range ?? {};
			if (min === undefined || max === undefined || step === undefined) {
				throw new Error(`the setting ${category}.${key} has no full slider range`);
			}
			return { min, max, step };
		}
	};
}
