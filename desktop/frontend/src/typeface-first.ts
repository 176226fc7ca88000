// The bundle's first module: the typeface is on its way before anything else runs.
import { requestTypeface } from './ui/typeface';

requestTypeface();
