// Adding chosen files to an entity's photos: one file after another, each stored in the image
// store and then added; a file that fails is reported and the others go on.
import { failureText } from '$lib/api/errors';

export interface PhotoUploadDeps {
	upload: (file: File) => Promise<number>;
	addPhoto: (entityId: number, imageId: number) => Promise<unknown>;
	/** Told once per failed file: "Couldn't add NAME: TEXT". */
	report: (message: string) => void;
}

/** Adds the files in order; answers how many were added. */
export async function addPhotoFiles(
	entityId: number,
	files: readonly File[],
	deps: PhotoUploadDeps
): Promise<number> {
	let added = 0;
	for (const file of files) {
		try {
			const imageId = await deps.upload(file);
			await deps.addPhoto(entityId, imageId);
			added++;
		} catch (err) {
			deps.report(`Couldn't add ${file.name}: ${failureText(err)}`);
		}
	}
	return added;
}
