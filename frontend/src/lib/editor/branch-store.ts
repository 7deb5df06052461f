// Where the chapter pane keeps each chapter's branch of tracked changes: the open project's
// settings, one key per chapter.
import { getProjectSetting, setProjectSetting } from '$lib/api';

export const projectBranchStore = {
	read: (key: string): Promise<string | null> => getProjectSetting(key),
	write: (key: string, value: string): Promise<unknown> => setProjectSetting(key, value)
};
