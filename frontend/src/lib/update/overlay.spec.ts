import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/svelte';
import UpdateOverlay from '$lib/components/update/UpdateOverlay.svelte';
import type { UpdateView } from './flow';

describe('UpdateOverlay', () => {
	it('is absent while idle', () => {
		const { container } = render(UpdateOverlay, {
			view: { phase: 'idle', version: '', downloaded: 0, total: 0 }
		});
		expect(container.querySelector('.update-backdrop')).toBeNull();
	});

	it.each<[UpdateView, string, string, string]>([
		[
			{ phase: 'downloading', version: '0.2.0', downloaded: 1_048_576, total: 4_194_304 },
			'Downloading update',
			'1.0 / 4.0 MB · 25%',
			'eased'
		],
		[
			{ phase: 'downloading', version: '0.2.0', downloaded: 3_565_158, total: 0 },
			'Downloading update',
			'3.4 MB downloaded…',
			'sweeping'
		],
		[
			{ phase: 'retrying', version: '0.2.0', downloaded: 0, total: 0 },
			'Retrying download…',
			'Connection interrupted — retrying…',
			'sweeping'
		],
		[
			{ phase: 'installing', version: '0.2.0', downloaded: 9, total: 9 },
			'Installing update',
			'The app will close and restart automatically.',
			'full'
		]
	])('%o', (view, title, status, fill) => {
		const { getByRole, container } = render(UpdateOverlay, { view });
		const card = getByRole('dialog', { name: title });
		expect(card.textContent).toContain('Version 0.2.0');
		expect(container.querySelector('.update-status')?.textContent).toBe(status);
		expect(container.querySelector(`.update-fill.${fill}`)).not.toBeNull();
	});

	it('fills the track to the percentage', () => {
		const { container } = render(UpdateOverlay, {
			view: { phase: 'downloading', version: '1', downloaded: 1, total: 3 }
		});
		expect((container.querySelector('.update-fill') as HTMLElement).style.width).toBe('33%');
	});
});
