// The update-form helpers shared by the Local Update and Remote Update screens and
// the wizard.
export * from './options';
export * from './loads';
export * from './views';
export * from './interfaces';
export * from './fields';
export * from './fleet';
