import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { stateWait } from '../../test/waits';
import {
	answerMainViewQueries,
	askMainView,
	MAIN_VIEW_ANSWER,
	MAIN_VIEW_QUERY,
	routeShowsProject
} from './main-view';

/** The question this window sent to the main window, once it was sent. */
async function question(): Promise<{ id: string }> {
	await vi.waitFor(() => expect(fakeBridge.emitted).toHaveLength(1), stateWait);
	const [sent] = fakeBridge.emitted;
	expect([sent.label, sent.event]).toEqual(['main', MAIN_VIEW_QUERY]);
	return sent.payload as { id: string };
}

describe('routeShowsProject', () => {
	it.each([
		['/project/[filename]', true],
		['/project/[filename]/outline', true],
		['/project/[filename]/sprints/[id]', true],
		['/', false],
		['/import', false],
		['/projects', false],
		[null, false]
	])('%s: %s', (route, shows) => {
		expect(routeShowsProject(route)).toBe(shows);
	});
});

describe('the main window question', () => {
	afterEach(() => {
		vi.useRealTimers();
	});

	it('the main window answers the asking window with what it shows at that moment', async () => {
		let shows = false;
		await answerMainViewQueries(() => shows);
		const [handler] = fakeBridge.listeners.get(MAIN_VIEW_QUERY)!;
		handler({ event: MAIN_VIEW_QUERY, payload: { id: 'import-1:1' }, source: 'import-1' } as never);
		shows = true;
		handler({ event: MAIN_VIEW_QUERY, payload: { id: 'import-2:1' }, source: 'import-2' } as never);
		// The answers go out once the window has finished what it had to write.
		await new Promise((r) => setTimeout(r, 0));
		expect(fakeBridge.emitted).toEqual([
			{ label: 'import-1', event: MAIN_VIEW_ANSWER, payload: { id: 'import-1:1', project: false } },
			{ label: 'import-2', event: MAIN_VIEW_ANSWER, payload: { id: 'import-2:1', project: true } }
		]);
	});

	it.each([true, false])('takes only the answer to its own question: %s', async (project) => {
		fakeBridge.label = 'import-1';
		const answer = askMainView();
		const { id } = await question();
		fakeBridge.deliver(MAIN_VIEW_ANSWER, { id: `${id}-other`, project: !project });
		fakeBridge.deliver(MAIN_VIEW_ANSWER, { id, project });
		await expect(answer).resolves.toBe(project);
		expect(fakeBridge.listeners.get(MAIN_VIEW_ANSWER)).toEqual([]);
	});

	it('cannot tell when the main window does not answer in time', async () => {
		vi.useFakeTimers();
		const answer = askMainView(3000);
		const { id } = await question();
		vi.advanceTimersByTime(3000);
		await expect(answer).resolves.toBeNull();
		// A late answer changes nothing.
		fakeBridge.deliver(MAIN_VIEW_ANSWER, { id, project: true });
		expect(fakeBridge.listeners.get(MAIN_VIEW_ANSWER)).toEqual([]);
	});
});
