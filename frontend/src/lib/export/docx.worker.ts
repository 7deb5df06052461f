// Packs the Word document off the page's thread: the package of a long manuscript takes seconds.
import { docxBytes } from './docx';
import type { ExportChapter } from './markup';

self.onmessage = async (e: MessageEvent<{ chapters: ExportChapter[]; title: string }>) => {
	try {
		const bytes = await docxBytes(e.data.chapters, e.data.title);
		self.postMessage({ bytes }, { transfer: [bytes.buffer] });
	} catch (err) {
		self.postMessage({ error: String(err) });
	}
};
