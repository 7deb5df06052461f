import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render } from '@testing-library/svelte';
import NotesPanel from '$lib/components/notes/NotesPanel.svelte';
import { NotesStore } from '$lib/stores/notes.svelte';
import { fakeBridge } from '../../test/fake-bridge';

const comment = (id: number, note_text: string) => ({
	id,
	chapter_id: 7,
	note_text,
	created_at: '2026-01-01 10:00:00',
	updated_at: '2026-01-01 10:00:00'
});

async function openNote() {
	fakeBridge.handler = (cmd) => (cmd === 'get_chapter_comments' ? [comment(1, 'stored text')] : []);
	const notes = new NotesStore({ chapterId: () => 7, editor: () => null, showNotes: () => {} });
	await notes.load();
	notes.select(1, false);
	const view = render(NotesPanel, {
		notes,
		mode: 'chapter',
		onmode: () => {},
		selection: null,
		jotText: '',
		jotScroll: 0,
		onjotchange: () => {},
		onjotscroll: () => {},
		onjotleave: () => {}
	});
	await Promise.resolve();
	return { notes, view };
}

describe('the note view across a reload of the same chapter', () => {
	afterEach(() => fakeBridge.reset());

	// The chapter's notes load when its editor is ready and again shortly after it opens.
	it('keeps a delete being confirmed', async () => {
		const { notes, view } = await openNote();
		await fireEvent.click(view.getByText('Delete'));
		await notes.load();
		expect(view.getByText('Confirm delete')).toBeTruthy();
		view.unmount();
	});

	it('keeps what is being typed, and takes the stored text of another note', async () => {
		const { notes, view } = await openNote();
		const area = view.getByLabelText('Note') as HTMLTextAreaElement;
		expect(area.value).toBe('stored text');
		await fireEvent.input(area, { target: { value: 'typed, not yet saved' } });
		await notes.load();
		expect(area.value).toBe('typed, not yet saved');
		expect(notes.draftText(1)).toBe('typed, not yet saved');

		notes.select(null, false);
		notes.select(1, false);
		await Promise.resolve();
		expect((view.getByLabelText('Note') as HTMLTextAreaElement).value).toBe('stored text');
		view.unmount();
	});
});
