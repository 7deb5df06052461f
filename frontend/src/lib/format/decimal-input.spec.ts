import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render } from '@testing-library/svelte';
import DecimalInput from '$lib/components/format/settings/DecimalInput.svelte';

function field(value: number, options: Record<string, unknown> = {}) {
	const onchange = vi.fn();
	const r = render(DecimalInput, { value, onchange, label: 'Amount', ...options });
	const input = r.getByLabelText('Amount') as HTMLInputElement;
	return { ...r, input, onchange };
}

async function typeIn(input: HTMLInputElement, text: string): Promise<void> {
	await fireEvent.focus(input);
	input.value = text;
	await fireEvent.input(input);
}

describe('DecimalInput', () => {
	it('shows the value rounded to its decimals', () => {
		expect(field(1.23456, { decimals: 2 }).input.value).toBe('1.23');
	});

	it.each([
		['Enter', '2,5', [2.5]],
		['Enter', '9', [5]],
		['Enter', 'abc', []],
		['Enter', '1.5', []]
	])('commits on %s: %j reports %j', async (key, text, reported) => {
		const { input, onchange } = field(1.5, { max: 5 });
		await typeIn(input, text);
		await fireEvent.keyDown(input, { key });
		await fireEvent.blur(input);
		expect(onchange.mock.calls.map((c) => c[0])).toEqual(reported);
	});

	it('commits on leaving the field and then shows the stored value formatted', async () => {
		const { input, onchange, rerender } = field(1, { decimals: 1 });
		await typeIn(input, ' 2.25 ');
		await fireEvent.blur(input);
		expect(onchange).toHaveBeenCalledWith(2.25);
		await rerender({ value: 2.25 });
		expect(input.value).toBe('2.3');
	});

	it('restores the value on Escape without reporting', async () => {
		const { input, onchange } = field(0.8);
		await typeIn(input, '3');
		await fireEvent.keyDown(input, { key: 'Escape' });
		await fireEvent.blur(input);
		expect(onchange).not.toHaveBeenCalled();
		expect(input.value).toBe('0.8');
	});

	it.each([
		['ArrowUp', '1', 1.25],
		['ArrowDown', '1', 0.75],
		['ArrowDown', 'x', 0.25]
	])('%s from %j reports %s at once', async (key, text, value) => {
		const { input, onchange } = field(0.5, { step: 0.25 });
		await typeIn(input, text);
		await fireEvent.keyDown(input, { key });
		expect(onchange).toHaveBeenCalledWith(value);
		expect(input.value).toBe(String(value));
	});

	it('keeps what is typed while focused when the value changes outside', async () => {
		const { input, rerender } = field(1);
		await typeIn(input, '4.');
		await rerender({ value: 2 });
		expect(input.value).toBe('4.');
		await fireEvent.keyDown(input, { key: 'Escape' });
		expect(input.value).toBe('2');
	});
});
