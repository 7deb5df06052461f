// The settings categories the "Customise" mode offers, in list order, with the profile targets
// each is offered for.
export interface Category {
	id: string;
	label: string;
	targets: ('print' | 'ebook')[];
}

export const CATEGORIES: Category[] = [
	{ id: 'chapter-headings', label: 'Chapter Headings', targets: ['print', 'ebook'] },
	{ id: 'paragraph', label: 'Paragraph', targets: ['print', 'ebook'] },
	{ id: 'headings', label: 'Headings', targets: ['print', 'ebook'] },
	{ id: 'breaks', label: 'Breaks', targets: ['print', 'ebook'] },
	{ id: 'print-layout', label: 'Print Layout', targets: ['print'] },
	{ id: 'typography', label: 'Typography', targets: ['print', 'ebook'] },
	{ id: 'header-footer', label: 'Header / Footer', targets: ['print'] },
	{ id: 'trim', label: 'Target Format', targets: ['print', 'ebook'] }
];
