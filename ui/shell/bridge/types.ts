// Shapes exchanged with the host. Field order follows the host's answers.

export interface AppStorageInfo {
  appDataDir: string;
  workspaceDir: string;
  usingCustomWorkspace: boolean;
  databasePath: string;
  assetsDir: string;
  uploadsDir: string;
  generatedDir: string;
  videosDir: string;
  exportsDir: string;
  avatarsDir: string;
  tempDir: string;
  logsDir: string;
}
