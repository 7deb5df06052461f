import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import PanelTabs from '$lib/components/controls/PanelTabs.svelte';
import PanelSelect from '$lib/components/controls/PanelSelect.svelte';
import ColorField from '$lib/components/controls/ColorField.svelte';
import NamedItemRow from '$lib/components/controls/NamedItemRow.svelte';
import { currentOption, normaliseColour } from './choice';
import { ColourReports } from './colour-reports';

const FLAT = [
	{ id: 'people', label: 'People', icon: 'bi-people', count: 0 },
	{ id: 'places', label: 'Places', count: 3 }
];
const GROUPED = [
	{ group: 'Story', items: [{ id: 'a', label: 'Alpha' }] },
	{ group: 'World', items: [{ id: 'b', label: 'Beta' }] }
];

describe('normaliseColour', () => {
	it.each([
		['#ABCDEF80', '#abcdef'],
		['  abcdef ', '#abcdef'],
		['#abc', null],
		['##abcdef', null],
		['#ggggggg', null],
		[12, null],
		[null, null]
	])('%s -> %s', (value, colour) => {
		expect(normaliseColour(value)).toBe(colour);
	});
});

describe('currentOption', () => {
	it('is the matching option, else the first, else none', () => {
		expect(currentOption(FLAT, 'places')?.id).toBe('places');
		expect(currentOption(FLAT, 'nope')?.id).toBe('people');
		expect(currentOption(GROUPED, 'b')?.label).toBe('Beta');
		expect(currentOption([], 'x')).toBeNull();
	});
});

describe('PanelTabs', () => {
	it('marks the active tab, shows no badge for 0, and reports presses of the active tab too', async () => {
		const onselect = vi.fn();
		render(PanelTabs, { items: FLAT, value: 'people', onselect });
		const tabs = screen.getAllByRole('tab');
		expect(tabs.map((t) => t.getAttribute('aria-selected'))).toEqual(['true', 'false']);
		expect(screen.getByRole('tablist', { name: 'Tabs' })).toBeTruthy();
		expect(tabs[0].querySelector('.pt-count')).toBeNull();
		expect(tabs[1].querySelector('.pt-count')?.textContent).toBe('3');
		expect(tabs[0].querySelector('i.bi.bi-people')).toBeTruthy();
		await fireEvent.click(tabs[0]);
		expect(onselect).toHaveBeenCalledWith('people');
	});

	it('leaves the indicator unplaced for a value that matches no tab', () => {
		const { container } = render(PanelTabs, { items: FLAT, value: 'nothing' });
		expect(container.querySelector('.pt-indicator')?.classList.contains('ready')).toBe(false);
	});
});

describe('PanelSelect', () => {
	it('shows the first option for an unknown value, marks none current, and shows a 0 badge', async () => {
		render(PanelSelect, { items: FLAT, value: 'nothing' });
		const button = screen.getByRole('button', { name: 'Select view' });
		expect(button.querySelector('.ps-label')?.textContent).toBe('People');
		expect(button.querySelector('.ps-count')?.textContent).toBe('0');
		await fireEvent.click(button);
		expect(button.getAttribute('aria-expanded')).toBe('true');
		expect(screen.getAllByRole('option').map((o) => o.getAttribute('aria-selected'))).toEqual([
			'false',
			'false'
		]);
	});

	it('closes before reporting a choice, also of the current option', async () => {
		const onselect = vi.fn();
		render(PanelSelect, { items: GROUPED, value: 'a', onselect });
		await fireEvent.click(screen.getByRole('button', { name: 'Select view' }));
		expect(
			screen.getAllByText(/Story|World/).map((e) => e.classList.contains('ps-group-label'))
		).toEqual([true, true]);
		const alpha = screen.getByRole('option', { name: 'Alpha' });
		expect(alpha.classList.contains('indented')).toBe(true);
		await fireEvent.click(alpha);
		expect(onselect).toHaveBeenCalledWith('a');
		expect(screen.getByRole('button', { name: 'Select view' }).getAttribute('aria-expanded')).toBe(
			'false'
		);
	});

	it('closes on Escape and on the backdrop', async () => {
		render(PanelSelect, { items: FLAT, value: 'people' });
		const button = screen.getByRole('button', { name: 'Select view' });
		await fireEvent.click(button);
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(button.getAttribute('aria-expanded')).toBe('false');
		await fireEvent.click(button);
		await fireEvent.click(screen.getByRole('button', { name: 'Close menu' }));
		expect(button.getAttribute('aria-expanded')).toBe('false');
	});

	it('gives the page its clicks back at once while the closed menu still slides away', async () => {
		const { container } = render(PanelSelect, { items: FLAT, value: 'people' });
		await fireEvent.click(screen.getByRole('button', { name: 'Select view' }));
		// From here a slide never ends, as in a window that is not being drawn.
		vi.spyOn(Element.prototype, 'animate').mockImplementation(
			() =>
				({
					cancel() {},
					finish() {},
					currentTime: 0,
					playState: 'running',
					onfinish: null,
					finished: new Promise(() => {})
				}) as unknown as Animation
		);
		await fireEvent.click(screen.getByRole('option', { name: /Places/ }));
		expect(container.querySelector('.ps-backdrop')).toBeNull();
		expect(container.querySelector<HTMLElement>('.ps-dropdown')?.inert).toBe(true);
	});
});

describe('ColourReports', () => {
	it('reports every new colour at once and only the last after a 200 ms pause', () => {
		vi.useFakeTimers();
		const inputs: string[] = [];
		const changes: string[] = [];
		const reports = new ColourReports(
			(c) => inputs.push(c),
			(c) => changes.push(c)
		);
		let shown = '#ABCDEF80';
		expect(reports.picked('#abcdef', shown)).toBeNull();
		for (const c of ['#111111', '#222222', '#333333']) {
			shown = reports.picked(c, shown) ?? shown;
			vi.advanceTimersByTime(150);
		}
		expect(reports.picked('not a colour', shown)).toBeNull();
		expect(inputs).toEqual(['#111111', '#222222', '#333333']);
		expect(changes).toEqual([]);
		vi.advanceTimersByTime(50);
		expect(changes).toEqual(['#333333']);
	});
});

describe('ColorField', () => {
	it('shows a colour with alpha digits as six lower-case digits, black for no colour', () => {
		const { container } = render(ColorField, { value: '#ABCDEF80', title: 'Accent' });
		const field = container.querySelector('span.color-field') as HTMLElement;
		expect(field.title).toBe('Accent');
		const swatch = (c: Element) =>
			(c.querySelector('label .color') as HTMLElement).style.background;
		expect(swatch(field)).toBe('rgb(171, 205, 239)');
		const other = render(ColorField, { value: 'teal' });
		expect(swatch(other.container)).toBe('rgb(0, 0, 0)');
	});
});

describe('NamedItemRow', () => {
	function row(props: Record<string, unknown> = {}) {
		const calls = { onopen: vi.fn(), onrename: vi.fn(), ondelete: vi.fn() };
		const { container } = render(NamedItemRow, {
			name: 'Tree 1',
			fieldLabel: 'Tree name',
			rowClass: 'ft-row',
			active: false,
			confirming: false,
			...calls,
			...props
		});
		return { ...calls, el: container.querySelector('.ft-row') as HTMLElement };
	}

	it('opens on a click or Enter on the row, never from its buttons, and asks before deleting', async () => {
		const { el, onopen, ondelete } = row({ icon: 'bi-diagram-2' });
		expect(el.querySelector('i.lead.bi-diagram-2')).toBeTruthy();
		await fireEvent.click(el);
		await fireEvent.keyDown(el, { key: 'Enter' });
		expect(onopen).toHaveBeenCalledTimes(2);
		await fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
		await fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
		expect(onopen).toHaveBeenCalledTimes(2);
		expect(ondelete).toHaveBeenCalledTimes(1);

		const armed = row({ name: 'Tree 2', confirming: true }).el;
		const confirm = armed.querySelector('button.danger') as HTMLButtonElement;
		expect(confirm.title).toBe('Click again to confirm');
		expect(confirm.querySelector('i.bi-check-lg')).toBeTruthy();
	});

	it.each([
		['Enter', 'Oak', ['Oak']],
		['Escape', 'Oak', []]
	])('renames in place: %s', async (key, typed, renamed) => {
		const { el, onrename, onopen } = row();
		await fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
		const field = screen.getByRole('textbox', { name: 'Tree name' }) as HTMLInputElement;
		expect(field.value).toBe('Tree 1');
		expect(document.activeElement).toBe(field);
		await fireEvent.input(field, { target: { value: typed } });
		await fireEvent.keyDown(field, { key });
		// The field leaves with the key; its blur must not rename a second time.
		await fireEvent.blur(field);
		expect(onrename.mock.calls.map((c) => c[0])).toEqual(renamed);
		expect(el.querySelector('input')).toBeNull();
		expect(el.querySelector('.name')?.textContent).toBe('Tree 1');
		expect(onopen).not.toHaveBeenCalled();
	});

	it('commits a rename when the field is left', async () => {
		const { onrename } = row();
		await fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
		const field = screen.getByRole('textbox', { name: 'Tree name' });
		await fireEvent.input(field, { target: { value: 'Elm' } });
		await fireEvent.blur(field);
		expect(onrename).toHaveBeenCalledExactlyOnceWith('Elm');
	});

	it.each([true, false])('starts renaming on a double-click of the name: %s', async (asked) => {
		const { el } = row({ renameOnDoubleClick: asked });
		await fireEvent.dblClick(el.querySelector('.name') as HTMLElement);
		expect(screen.queryByRole('textbox', { name: 'Tree name' }) !== null).toBe(asked);
	});
});
