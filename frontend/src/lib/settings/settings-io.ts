// File access for the settings file and the projects folder, through the shell's file-system
// plug-in. The settings file lives directly in the application-data directory.
import { fs } from '$lib/shell/bridge';

export interface DirEntry {
	name: string;
}

export const settingsIo = {
	/** Text of a file in the application-data directory; rejects when it cannot be read. */
	readAppDataText(name: string): Promise<string> {
		return fs.readTextFile(name, { baseDir: 'AppData' });
	},
	/** Creates or replaces a file in the application-data directory. */
	writeAppDataText(name: string, text: string): Promise<void> {
		return fs.writeTextFile(name, text, { baseDir: 'AppData' });
	},
	/** Entries of a folder, one level; rejects when it cannot be listed. */
	listDir(path: string): Promise<DirEntry[]> {
		return fs.readDir(path);
	},
	/** True when something exists at an absolute path. */
	exists(path: string): Promise<boolean> {
		return fs.exists(path);
	}
};

/** True when a project file exists at `path`. */
export function projectFileExists(path: string): Promise<boolean> {
	return settingsIo.exists(path);
}
