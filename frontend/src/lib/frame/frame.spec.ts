import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/svelte';
import ToastStack from '$lib/components/frame/ToastStack.svelte';
import { showToast } from '$lib/stores/toasts.svelte';
import { rootFontSize, startFrame } from './start';
import { windowSpec, heatmapQuery, analyseQuery } from './windows';

describe('root font size', () => {
	it.each([
		[{}, '14px'],
		[{ uiScale: 1.25 }, '17.5px'],
		[{ uiScale: '1.5' }, '21px'],
		[{ uiScale: 0 }, '14px'],
		[{ uiScale: 'big' }, '14px'],
		[{ uiScale: 0.85 }, '11.9px'],
		[{ uiScale: 1.4 }, '19.6px']
	])('%o gives %s', (settings, size) => {
		expect(rootFontSize(settings)).toBe(size);
	});
});

describe('startFrame', () => {
	function start(settings: Promise<Record<string, unknown>>, label: () => string) {
		const root = document.createElement('html');
		const applied: unknown[] = [];
		const onMainWindow = vi.fn();
		const done = startFrame({
			getSettings: () => settings,
			applyThemeOverrides: (o) => applied.push(o),
			currentLabel: label,
			onMainWindow,
			root
		});
		return { root, applied, onMainWindow, done };
	}

	it('applies the scale and the overrides, an empty map when there are none', async () => {
		const s = start(Promise.resolve({ uiScale: 1.1 }), () => 'main');
		await s.done;
		expect(s.root.style.fontSize).toBe('15.4px');
		expect(s.applied).toEqual([{}]);
		expect(s.onMainWindow).toHaveBeenCalledTimes(1);
	});

	it('leaves the defaults when reading fails; only the main window starts its tasks', async () => {
		const s = start(Promise.reject('Permission denied'), () => 'chapters-1700000000000');
		await s.done;
		expect(s.root.style.fontSize).toBe('');
		expect(s.applied).toEqual([]);
		expect(s.onMainWindow).not.toHaveBeenCalled();
	});

	it('counts a window whose label cannot be read as the main window', async () => {
		const s = start(Promise.resolve({ themeOverrides: { '--tlw-accent': '#ff0000' } }), () => {
			throw new Error('no label');
		});
		await s.done;
		expect(s.applied).toEqual([{ '--tlw-accent': '#ff0000' }]);
		expect(s.onMainWindow).toHaveBeenCalledTimes(1);
	});
});

describe('window table', () => {
	it('labels a window with its prefix and the time, and encodes paths in queries', () => {
		expect(windowSpec('heatmap', heatmapQuery([3, 5]), '', 1700000000000)).toEqual({
			label: 'heatmap-1700000000000',
			url: '/heatmap?entities=3,5',
			title: 'Entity Heatmap',
			width: 1200,
			height: 700
		});
		const analyse = windowSpec('analyse', analyseQuery('/home/a/My Novels/x.tlw'), 'My Book', 5);
		expect(analyse.url).toBe('/analyse?filepath=%2Fhome%2Fa%2FMy%20Novels%2Fx.tlw&target=user');
		expect(analyse.title).toBe('Analyse — My Book');
	});
});

describe('ToastStack', () => {
	it('shows the toasts oldest first with their type, and removes each after its time', async () => {
		vi.useFakeTimers();
		const { container } = render(ToastStack);
		expect(container.querySelector('.toast-stack')).toBeNull();
		await act(() => {
			showToast('Saved', 'success');
			showToast('Failed', 'error');
		});
		const items = [...container.querySelectorAll('.toast-item')];
		expect(
			items.map((i) => [i.className.match(/toast-(success|error|info)/)![0], i.textContent?.trim()])
		).toEqual([
			['toast-success', 'Saved'],
			['toast-error', 'Failed']
		]);
		expect(items[0].querySelector('.bi-check-circle')).toBeTruthy();
		expect(items[1].querySelector('.bi-exclamation-circle')).toBeTruthy();
		await act(() => vi.advanceTimersByTime(3_000));
		expect(
			[...container.querySelectorAll('.toast-item')].map((i) => i.textContent?.trim())
		).toEqual(['Failed']);
		await act(() => vi.advanceTimersByTime(7_000));
		expect(container.querySelector('.toast-stack')).toBeNull();
	});
});
