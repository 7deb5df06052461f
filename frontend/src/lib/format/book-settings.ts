// The book settings page's fields and how they are saved: each text field 400 ms after its own
// last keystroke, the language at once; the title through a rename of the book.
import { PendingSaves } from '$lib/api/pending-save';

export interface BookField {
	key: string;
	label: string;
	placeholder: string;
	multiline?: boolean;
}

export const TITLE_KEY = 'book_title';

export function bookFields(year: number): BookField[] {
	return [
		{ key: TITLE_KEY, label: 'Book Title', placeholder: 'The title of your book' },
		{
			key: 'author_name',
			label: 'Author Name',
			placeholder: 'Your name as it appears on the cover'
		},
		{ key: 'subtitle', label: 'Subtitle', placeholder: 'Optional subtitle' },
		{ key: 'series_name', label: 'Series Name', placeholder: 'e.g. "The Wheel of Time"' },
		{ key: 'series_number', label: 'Book Number', placeholder: 'e.g. "1" or "Book Three"' },
		{ key: 'publisher', label: 'Publisher', placeholder: 'Publishing imprint or self-published' },
		{ key: 'isbn', label: 'ISBN', placeholder: '978-0-000000-00-0' },
		{ key: 'copyright_year', label: 'Copyright Year', placeholder: String(year) }
	];
}

export const DESCRIPTION: BookField = {
	key: 'description',
	label: 'Description',
	placeholder: 'Short book blurb (used in EPUB metadata)',
	multiline: true
};

/** The book settings read at load (every field but the title). */
export const SETTING_KEYS = [
	'author_name',
	'subtitle',
	'series_name',
	'series_number',
	'publisher',
	'isbn',
	'copyright_year',
	'language',
	'description'
];

export const LANGUAGES: [string, string][] = [
	['en', 'English'],
	['en-US', 'English (United States)'],
	['en-GB', 'English (United Kingdom)'],
	['en-AU', 'English (Australia)'],
	['en-CA', 'English (Canada)'],
	['en-NZ', 'English (New Zealand)'],
	['fr', 'French'],
	['fr-CA', 'French (Canada)'],
	['de', 'German'],
	['es', 'Spanish'],
	['es-MX', 'Spanish (Latin America)'],
	['it', 'Italian'],
	['pt', 'Portuguese'],
	['pt-BR', 'Portuguese (Brazil)'],
	['nl', 'Dutch'],
	['pl', 'Polish'],
	['sv', 'Swedish'],
	['da', 'Danish'],
	['no', 'Norwegian'],
	['fi', 'Finnish'],
	['is', 'Icelandic'],
	['cs', 'Czech'],
	['sk', 'Slovak'],
	['hu', 'Hungarian'],
	['ro', 'Romanian'],
	['el', 'Greek'],
	['ru', 'Russian'],
	['uk', 'Ukrainian'],
	['tr', 'Turkish'],
	['ar', 'Arabic'],
	['he', 'Hebrew'],
	['hi', 'Hindi'],
	['bn', 'Bengali'],
	['id', 'Indonesian'],
	['ms', 'Malay'],
	['th', 'Thai'],
	['vi', 'Vietnamese'],
	['ja', 'Japanese'],
	['ko', 'Korean'],
	['zh', 'Chinese'],
	['zh-Hans', 'Chinese (Simplified)'],
	['zh-Hant', 'Chinese (Traditional)']
];

export const SAVE_DELAY_MS = 400;

export interface SaverDeps {
	renameBook: (title: string) => Promise<unknown>;
	setBookSetting: (key: string, value: string) => Promise<unknown>;
	/** Sent after a successful rename, so the frame refreshes its list of books. */
	booksUpdated: () => void;
	/** Shows a failed write; the field keeps its text and the next change writes again. */
	failed: (err: unknown, label: string) => void;
}

export class BookSettingsSaver {
	// (Each save reports its own failure.)
	private readonly typing = new PendingSaves<string, string>({
		delayMs: SAVE_DELAY_MS,
		write: (key, value) => this.save(key, value),
		onError: (err) => console.error('[book-settings] save failed:', err)
	});

	constructor(private readonly deps: SaverDeps) {}

	/** A keystroke in a text field: saves `value` 400 ms after the field's last keystroke. */
	typed(key: string, value: string): void {
		this.typing.schedule(key, value);
	}

	/** Saves at once (the language). */
	async save(key: string, value: string): Promise<void> {
		if (key === TITLE_KEY) {
			const title = value.trim();
			if (!title) {
				return;
			}
			try {
				await this.deps.renameBook(title);
			} catch (err) {
				console.error('[book-settings] rename failed:', err);
				this.deps.failed(err, 'Could not rename the book');
				return;
			}
			this.deps.booksUpdated();
			return;
		}
		try {
			await this.deps.setBookSetting(key, value);
		} catch (err) {
			this.deps.failed(err, 'Could not save the book setting');
		}
	}

	/** Leaving the page: what was typed in the last moments is written now. */
	leave(): Promise<void> {
		return this.typing.flush();
	}

	/** Another book became the active one: what waits belonged to the last one and is dropped. */
	dispose(): void {
		this.typing.cancel();
	}
}
